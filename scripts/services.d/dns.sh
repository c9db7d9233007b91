#!/usr/bin/env bash
# A real DNS server (dnsmasq) on loopback that answers MX queries for one test domain and asks
# no one else.
set -euo pipefail
: "${QX_RUN_DIR:?QX_RUN_DIR must be set}"
DIR="$QX_RUN_DIR/dns"
DOMAIN="qxmail.test"

free_udp_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

case "${1:-}" in
start)
  mkdir -p "$DIR"
  PORT=$(free_udp_port)
  # The preferred exchanger is this machine, so a session can follow it to the test SMTP server.
  /usr/sbin/dnsmasq --port="$PORT" --listen-address=127.0.0.1 --bind-interfaces --no-resolv --no-hosts \
    --no-poll --local="/$DOMAIN/" --pid-file="$DIR/pid" --log-facility="$DIR/dnsmasq.log" --user="$(id -un)" \
    --mx-host="$DOMAIN,backup.$DOMAIN,20" --mx-host="$DOMAIN,localhost,10" \
    --mx-host="other.test,mx.other.test,5" --host-record="backup.$DOMAIN,127.0.0.2" >"$DIR/start.log" 2>&1 ||
    { cat "$DIR/start.log" >&2; exit 1; }
  for _ in $(seq 1 50); do
    [ -s "$DIR/pid" ] && break
    sleep 0.1
  done
  [ -s "$DIR/pid" ] || { cat "$DIR/start.log" >&2; exit 1; }
  echo "export QX_DNS_HOST=127.0.0.1"
  echo "export QX_DNS_PORT=$PORT"
  echo "export QX_DNS_DOMAIN=$DOMAIN"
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
