#!/usr/bin/env bash
# A real SMTP server (aiosmtpd) on loopback with AUTH LOGIN, one refused recipient and a spool
# folder that keeps every message as it arrived.
set -euo pipefail
: "${QX_RUN_DIR:?QX_RUN_DIR must be set}"
DIR="$QX_RUN_DIR/smtp"
HERE="$(cd "$(dirname "$0")/.." && pwd)"

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

case "${1:-}" in
start)
  mkdir -p "$DIR/spool"
  chmod 700 "$DIR"
  PORT=$(free_port)
  USER_NAME="qxmailer"
  PASSWORD="smtp-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  REJECT="nobody@qxmail.test"
  rm -f "$DIR/ready"
  /usr/bin/python3 "$HERE/smtp_test_server.py" --port "$PORT" --spool "$DIR/spool" --user "$USER_NAME" \
    --password "$PASSWORD" --reject "$REJECT" --ready "$DIR/ready" >"$DIR/server.log" 2>&1 &
  echo $! >"$DIR/pid"
  for _ in $(seq 1 100); do
    [ -s "$DIR/ready" ] && break
    sleep 0.1
  done
  [ -s "$DIR/ready" ] || { cat "$DIR/server.log" >&2; exit 1; }
  echo "export QX_SMTP_HOST=127.0.0.1"
  echo "export QX_SMTP_PORT=$PORT"
  echo "export QX_SMTP_USER=$USER_NAME"
  echo "export QX_SMTP_PASSWORD=$PASSWORD"
  echo "export QX_SMTP_SPOOL=$DIR/spool"
  echo "export QX_SMTP_REJECT=$REJECT"
  ;;
stop)
  if [ -f "$DIR/pid" ]; then
    kill "$(cat "$DIR/pid")" 2>/dev/null || true
    rm -f "$DIR/pid"
  fi
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
