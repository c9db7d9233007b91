#!/usr/bin/env bash
# Start-up of the program on the sample folder, from process start to its first tick, against a
# bare Qt program that shows a window and ticks once after the same 6 seconds. Both run on the
# offscreen platform, in turn, ROUNDS times (7 unless set); prints min and median of each, less
# the 6-second timer. The first tick is seen when it writes the live-status page.
# A measure to report, not a test. usage: bench/startup.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
ROUNDS="${ROUNDS:-7}"
PROGRAM="$BUILD_DIR/src/quilvexmanager"
REFERENCE="$BUILD_DIR/bench/startup_reference"
[ -x "$PROGRAM" ] && [ -x "$REFERENCE" ] || { echo "build quilvexmanager and startup_reference first"; exit 1; }
WORK=$(mktemp -d /tmp/quilvex-startup.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
TICK_MS=6000

now_ms() { date +%s%3N; }

# Waits for a file to appear (a minute at most); prints the milliseconds since $1.
wait_for() {
  local start=$1 file=$2
  while [ ! -e "$file" ]; do
    sleep 0.005
    if [ $(( $(now_ms) - start )) -gt 60000 ]; then echo "no first tick seen" >&2; exit 1; fi
  done
  echo $(( $(now_ms) - start - TICK_MS ))
}

ours=() theirs=()
for round in $(seq "$ROUNDS"); do
  rm -rf "$WORK/home" "$WORK/marker"
  cp -r sample "$WORK/home"
  start=$(now_ms)
  QUILVEX_HOME="$WORK/home" "$PROGRAM" >/dev/null 2>&1 &
  pid=$!
  ours+=("$(wait_for "$start" "$WORK/home/Web/livestat.htm")")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true

  start=$(now_ms)
  "$REFERENCE" "$WORK/marker" >/dev/null 2>&1
  theirs+=("$(wait_for "$start" "$WORK/marker")")
done

stats() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "min %d median %d ms", a[1], m}'; }
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "start to first tick, less the 6 s timer, $ROUNDS runs taken in turn"
echo "(both timers are Qt's coarse kind, which may fire up to 5% early or late)"
echo "  QuilvexMANAGER on the sample: $(stats "${ours[@]}")"
echo "  bare Qt window:               $(stats "${theirs[@]}")"
