#!/bin/bash
# A CUPS server of its own on loopback, with one raw queue "QuilvexTest" (also the default) whose
# jobs are written as files into a folder by the small backend below, so tests can print and look
# at what came out, and a stopped queue "QuilvexTestHeld" whose jobs wait until cancelled.
set -euo pipefail
: "${QX_RUN_DIR:?QX_RUN_DIR must name a scratch folder}"
PORT="${QX_CUPS_PORT:-26310}"
PORT_TRIES=50
BASE="$QX_RUN_DIR/cups"
OUT="$BASE/out"
QUEUE="QuilvexTest"

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  # Another run may hold the port: take the next free one, so tests never talk to a foreign server.
  local tries=0
  while port_in_use "$PORT"; do
    tries=$((tries + 1))
    if [ "$tries" -ge "$PORT_TRIES" ]; then
      echo "no free port for cupsd near ${QX_CUPS_PORT:-26310}" >&2
      return 1
    fi
    PORT=$((PORT + 1))
  done
  rm -rf "$BASE"
  mkdir -p "$BASE"/{etc/ppd,spool/tmp,cache,state,log,lib/backend} "$OUT"
  chmod 0755 "$BASE" "$BASE"/{etc,spool,cache,state,log,lib,lib/backend}
  # The server's programs are the system's, plus one backend that keeps each job as a file
  # named after the job, with the copies and options it was given beside it.
  local entry
  for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$BASE/lib/"
  done
  for entry in /usr/lib/cups/backend/*; do
    ln -s "$entry" "$BASE/lib/backend/"
  done
  cat >"$BASE/lib/backend/qxfile" <<'BACKEND'
#!/bin/bash
# CUPS backend: qxfile:/folder writes job N as /folder/PRINTER-N.prn and its settings as
# /folder/PRINTER-N.options (copies on the first line, then the job options).
if [ $# -eq 0 ]; then
  echo 'file qxfile "Quilvex test output" "Quilvex test output folder"'
  exit 0
fi
umask 022
dir="${DEVICE_URI#qxfile:}"
name="$dir/${PRINTER:-printer}-$1"
if [ $# -ge 6 ]; then cat "$6" >"$name.tmp"; else cat >"$name.tmp"; fi || exit 1
printf '%s\n%s\n' "$4" "$5" >"$name.options"
mv "$name.tmp" "$name.prn"
BACKEND
  # No permissions for others: a root server runs it as root, so it can reach the run folder.
  chmod 0700 "$BASE/lib/backend/qxfile"
  chmod 1777 "$BASE/spool/tmp" "$OUT"
  local user group
  user=$(id -un)
  group=$(id -gn)
  cat >"$BASE/etc/cups-files.conf" <<CONF
ServerRoot $BASE/etc
RequestRoot $BASE/spool
TempDir $BASE/spool/tmp
CacheDir $BASE/cache
StateDir $BASE/state
ServerBin $BASE/lib
DataDir /usr/share/cups
AccessLog $BASE/log/access_log
ErrorLog $BASE/log/error_log
PageLog $BASE/log/page_log
Sandboxing Relaxed
SystemGroup $group
CONF
  [ "$user" = root ] || echo "User $user" >>"$BASE/etc/cups-files.conf"
  cat >"$BASE/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$PORT
ServerName 127.0.0.1
LogLevel info
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultShared No
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobs 0
Printcap
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  # The queue is declared before the server starts, so no administration request is needed.
  cat >"$BASE/etc/printers.conf" <<CONF
<DefaultPrinter $QUEUE>
Info Quilvex test printer
MakeModel Local Raw Printer
DeviceURI qxfile:$OUT
State Idle
Type 4
Accepting Yes
Shared No
</DefaultPrinter>
<Printer ${QUEUE}Held>
Info Quilvex test printer that never prints
MakeModel Local Raw Printer
DeviceURI qxfile:$OUT
State Stopped
StateMessage Stopped for tests
Type 4
Accepting Yes
Shared No
</Printer>
CONF
  /usr/sbin/cupsd -f -c "$BASE/etc/cupsd.conf" -s "$BASE/etc/cups-files.conf" \
    >"$BASE/log/cupsd.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$BASE/cupsd.pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    if grep -q "Listening to 127.0.0.1:$PORT" "$BASE/log/error_log" 2>/dev/null &&
      CUPS_SERVER="127.0.0.1:$PORT" lpstat -p "$QUEUE" >/dev/null 2>&1; then
      echo "export CUPS_SERVER=127.0.0.1:$PORT"
      echo "export QX_PRINT_OUT=$OUT"
      echo "export QX_TEST_PRINTER=$QUEUE"
      echo "export QX_TEST_HELD_PRINTER=${QUEUE}Held"
      return 0
    fi
    sleep 0.1
  done
  echo "cupsd did not answer on port $PORT" >&2
  cat "$BASE/log/cupsd.out" "$BASE/log/error_log" >&2 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  return 1
}

stop() {
  if [ -f "$BASE/cupsd.pid" ]; then
    kill "$(cat "$BASE/cupsd.pid")" 2>/dev/null || true
    rm -f "$BASE/cupsd.pid"
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
