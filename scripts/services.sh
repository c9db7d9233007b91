# Sourced by scripts/test: starts every test server of scripts/services.d and exports what the
# tests read. A server that fails to start fails the run.
QX_RUN_DIR="${QX_RUN_DIR:-$(mktemp -d /tmp/quilvex-services.XXXXXX)}"
export QX_RUN_DIR

qx_services_start() {
  local script name out
  for script in "$(dirname "${BASH_SOURCE[0]}")"/services.d/*.sh; do
    [ -e "$script" ] || continue
    name=$(basename "$script" .sh)
    if ! out=$(bash "$script" start 2>"$QX_RUN_DIR/$name.start.log"); then
      echo "Test server '$name' did not start:" >&2
      cat "$QX_RUN_DIR/$name.start.log" >&2
      return 1
    fi
    eval "$out"
  done
}

qx_services_stop() {
  local script
  for script in "$(dirname "${BASH_SOURCE[0]}")"/services.d/*.sh; do
    [ -e "$script" ] || continue
    bash "$script" stop >/dev/null 2>&1 || true
  done
}
