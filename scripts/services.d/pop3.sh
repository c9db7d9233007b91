#!/usr/bin/env bash
# A real POP3 server (Dovecot) on loopback, as its own instance with its own configuration and
# one user in a passwd-file, for POP3-before-SMTP logins.
set -euo pipefail
: "${QX_RUN_DIR:?QX_RUN_DIR must be set}"
DIR="$QX_RUN_DIR/pop3"

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

case "${1:-}" in
start)
  rm -rf "$DIR"
  mkdir -p "$DIR/base" "$DIR/state" "$DIR/home"
  chmod 755 "$DIR" "$DIR/base"
  PORT=$(free_port)
  USER_NAME="qxpop"
  PASSWORD="pop-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
  # The run folder is private to us, so the process that reads the user list runs as we do. Dovecot
  # refuses root as a mail user: as root, the (empty) mailbox belongs to Dovecot's own user and
  # lives in a folder of its own.
  MAIL_HOME="$DIR/home"
  if [ "$(id -u)" -eq 0 ]; then
    INTERNAL_USER=root
    LOGIN_USER=dovenull
    MAIL_UID=$(id -u dovecot)
    MAIL_GID=$(id -g dovecot)
    MAIL_HOME=$(mktemp -d "${TMPDIR:-/tmp}/qx-pop3-mail.XXXXXX")
    echo "$MAIL_HOME" >"$DIR/mailhome"
  else
    INTERNAL_USER=$(id -un)
    LOGIN_USER=$(id -un)
    MAIL_UID=$(id -u)
    MAIL_GID=$(id -g)
  fi
  chown "$MAIL_UID:$MAIL_GID" "$MAIL_HOME"
  echo "$USER_NAME:{PLAIN}$PASSWORD:$MAIL_UID:$MAIL_GID::$MAIL_HOME" >"$DIR/passwd"
  chmod 644 "$DIR/passwd"
  cat >"$DIR/dovecot.conf" <<CONF
base_dir = $DIR/base
state_dir = $DIR/state
instance_name = qx-pop3-$PORT
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
log_path = $DIR/dovecot.log
info_log_path = $DIR/dovecot.log
default_internal_user = $INTERNAL_USER
default_login_user = $LOGIN_USER
first_valid_uid = $MAIL_UID
mail_location = maildir:$MAIL_HOME/Maildir
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $DIR/passwd
}
userdb {
  driver = passwd-file
  args = username_format=%u $DIR/passwd
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $PORT
  }
  inet_listener pop3s {
    port = 0
  }
}
service auth {
  user = \$default_internal_user
}
service auth-worker {
  user = \$default_internal_user
}
service anvil {
  chroot =
}
service stats {
  unix_listener stats-reader {
    mode = 0666
  }
  unix_listener stats-writer {
    mode = 0666
  }
}
CONF
  /usr/sbin/dovecot -c "$DIR/dovecot.conf" >"$DIR/start.log" 2>&1 || { cat "$DIR/start.log" "$DIR/dovecot.log" >&2 2>/dev/null; exit 1; }
  for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
      READY=1
      break
    fi
    sleep 0.1
  done
  [ "${READY:-}" = 1 ] || { cat "$DIR/dovecot.log" >&2; exit 1; }
  echo "export QX_POP3_HOST=127.0.0.1"
  echo "export QX_POP3_PORT=$PORT"
  echo "export QX_POP3_USER=$USER_NAME"
  echo "export QX_POP3_PASSWORD=$PASSWORD"
  ;;
stop)
  if [ -f "$DIR/dovecot.conf" ]; then
    /usr/sbin/dovecot -c "$DIR/dovecot.conf" stop 2>/dev/null || true
  fi
  if [ -f "$DIR/mailhome" ]; then
    rm -rf "$(cat "$DIR/mailhome")"
    rm -f "$DIR/mailhome"
  fi
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
