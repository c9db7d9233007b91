#!/usr/bin/env bash
# A PostgreSQL server on loopback for the report engine's ODBC tests.
#   postgres.sh start   prints the export lines (QX_PG_HOST, QX_PG_PORT, QX_PG_USER,
#                       QX_PG_PASSWORD, QX_PG_DATABASE, QX_PG_DRIVER)
#   postgres.sh stop
# The server refuses to run as root, so as root it runs as the "postgres" system user.
set -euo pipefail
: "${QX_RUN_DIR:?QX_RUN_DIR must name a scratch folder}"
# A free port unless one is asked for, so a second instance on the machine does not collide.
PORT="${QX_PG_PORT:-$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')}"
USER_NAME=qxtest
PASSWORD="${QX_PG_PASSWORD:-qx-test-pw}"
DATABASE=qxreports
HOME_DIR="$QX_RUN_DIR/postgres" # owned by the server user: data and log
DATA="$HOME_DIR/data"
BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
DRIVER=$(ls /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so 2>/dev/null | head -n 1 || true)

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

start() {
  if [ -z "$BIN" ]; then
    echo "postgres.sh: PostgreSQL is not installed" >&2
    exit 1
  fi
  mkdir -p "$DATA"
  if [ "$(id -u)" = 0 ]; then
    chmod a+x "$QX_RUN_DIR" # the server user must reach its folder
    chown -R postgres: "$HOME_DIR"
  fi
  chmod 700 "$HOME_DIR" "$DATA"
  if [ ! -f "$DATA/PG_VERSION" ]; then
    local pwfile="$HOME_DIR/pw"
    printf '%s\n' "$PASSWORD" > "$pwfile"
    [ "$(id -u)" = 0 ] && chown postgres: "$pwfile"
    as_owner "$BIN/initdb" -D "$DATA" -U "$USER_NAME" --pwfile="$pwfile" --auth=scram-sha-256 \
      --encoding=UTF8 --locale=C.UTF-8 >/dev/null 2>"$QX_RUN_DIR/postgres-initdb.log"
    rm -f "$pwfile"
  fi
  if as_owner "$BIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
    PORT=$(sed -n 4p "$DATA/postmaster.pid") # already running: keep its port
  else
    as_owner "$BIN/pg_ctl" -D "$DATA" -l "$HOME_DIR/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$PORT -c unix_socket_directories=$DATA" start >/dev/null
  fi
  PGPASSWORD="$PASSWORD" "$BIN/psql" -h 127.0.0.1 -p "$PORT" -U "$USER_NAME" -d postgres -qtAc \
    "SELECT 1 FROM pg_database WHERE datname = '$DATABASE'" | grep -q 1 ||
    PGPASSWORD="$PASSWORD" "$BIN/createdb" -h 127.0.0.1 -p "$PORT" -U "$USER_NAME" "$DATABASE"
  echo "export QX_PG_HOST=127.0.0.1"
  echo "export QX_PG_PORT=$PORT"
  echo "export QX_PG_USER=$USER_NAME"
  echo "export QX_PG_PASSWORD=$PASSWORD"
  echo "export QX_PG_DATABASE=$DATABASE"
  echo "export QX_PG_DRIVER=$DRIVER"
}

stop() {
  if [ -n "$BIN" ] && [ -f "$DATA/postmaster.pid" ]; then
    as_owner "$BIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null || true
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
