#!/usr/bin/env bash
# Start-up of the program on the sample folder against a bare Qt program that shows a main
# window and ticks once after the same 6 seconds, both started as processes, in turn, ROUNDS times
# (7 unless set). Two measures, min and median of each side:
#  - process start to the main window shown: on a private X server (Xvfb), until the process has
#    a mapped window, looked for every few milliseconds with xdotool;
#  - process start to the first tick, less the 6-second timer: on the offscreen platform, seen
#    when the tick writes the live-status page (Qt's coarse timer may fire up to 5% early or late,
#    so this one is rough).
# STARTUP_TRACE=1 prints each shown-window time as it is taken.
# A measure to report, not a test. usage: bench/startup.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
ROUNDS="${ROUNDS:-7}"
PROGRAM="$BUILD_DIR/src/quilvexmanager"
REFERENCE="$BUILD_DIR/bench/startup_reference"
[ -x "$PROGRAM" ] && [ -x "$REFERENCE" ] || { echo "build quilvexmanager and startup_reference first"; exit 1; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool"; exit 1; }
WORK=$(mktemp -d /tmp/quilvex-startup.XXXXXX)
XVFB=
cleanup() {
  if [ -n "$XVFB" ]; then kill "$XVFB" 2>/dev/null || true; wait "$XVFB" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
TICK_MS=6000

n=$((100 + RANDOM % 400)); while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
DISPLAY_NAME=":$n"
for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.01; done

now_ms() { date +%s%3N; }

# Waits for a file to appear (a minute at most); prints the milliseconds since $1 less the timer.
wait_for() {
  local start=$1 file=$2
  while [ ! -e "$file" ]; do
    sleep 0.005
    if [ $(( $(now_ms) - start )) -gt 60000 ]; then echo "no first tick seen" >&2; exit 1; fi
  done
  echo $(( $(now_ms) - start - TICK_MS ))
}

# Waits for process $2 to show a window whose title matches $3 (a minute at most); prints the
# milliseconds since $1. A "Printer Setup" warning (a machine without CUPS printers) is answered
# as soon as it shows, as the user would, and its wait counted.
wait_shown() {
  local start=$1 pid=$2 title=$3 box
  until DISPLAY="$DISPLAY_NAME" xdotool search --onlyvisible --pid "$pid" --name "$title" >/dev/null 2>&1; do
    box=$(DISPLAY="$DISPLAY_NAME" xdotool search --onlyvisible --pid "$pid" --name '^Printer Setup$' 2>/dev/null | head -n 1 || true)
    [ -z "$box" ] || DISPLAY="$DISPLAY_NAME" xdotool key --window "$box" Return >/dev/null 2>&1 || true
    sleep 0.002
    if [ $(( $(now_ms) - start )) -gt 60000 ]; then echo "no window seen" >&2; exit 1; fi
  done
  echo $(( $(now_ms) - start ))
}

# Starts "$2..." on the X server and prints the milliseconds until it shows a window whose title
# matches $1; then ends it.
shown() {
  local title=$1 start pid ms
  shift
  start=$(now_ms)
  DISPLAY="$DISPLAY_NAME" QT_QPA_PLATFORM=xcb "$@" >/dev/null 2>&1 &
  pid=$!
  ms=$(wait_shown "$start" "$pid" "$title")
  [ -z "${STARTUP_TRACE:-}" ] || echo "shown $title: $ms ms" >&2
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  echo "$ms"
}

fresh_home() { rm -rf "$WORK/home" "$WORK/marker"; cp -r sample "$WORK/home"; }

ours_shown=() theirs_shown=() ours_tick=() theirs_tick=()
for round in $(seq "$ROUNDS"); do
  fresh_home
  ours_shown+=("$(QUILVEX_HOME="$WORK/home" shown '^QuilvexMANAGER - File' "$PROGRAM")")
  theirs_shown+=("$(shown . "$REFERENCE" "$WORK/marker")")

  fresh_home
  start=$(now_ms)
  QUILVEX_HOME="$WORK/home" QT_QPA_PLATFORM=offscreen "$PROGRAM" >/dev/null 2>&1 &
  pid=$!
  ours_tick+=("$(wait_for "$start" "$WORK/home/Web/livestat.htm")")
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true

  start=$(now_ms)
  QT_QPA_PLATFORM=offscreen "$REFERENCE" "$WORK/marker" >/dev/null 2>&1
  theirs_tick+=("$(wait_for "$start" "$WORK/marker")")
done

# A round whose window or tick was not seen gives no figure: it is counted apart, never as 0 ms.
stats() {
  printf '%s\n' "$@" | awk 'NF' | sort -n |
    awk -v all=$# '{a[NR]=$1} END {if (NR == 0) {printf "no round seen"; exit}
      m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "min %d median %d ms", a[1], m
      if (NR < all) printf " (%d of %d rounds not seen)", all - NR, all}'
}
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(getconf _NPROCESSORS_ONLN) processors"
echo "process start to the main window shown (Xvfb), $ROUNDS runs taken in turn"
echo "  QuilvexMANAGER on the sample: $(stats "${ours_shown[@]}")"
echo "  bare Qt window:               $(stats "${theirs_shown[@]}")"
echo "process start to the first tick, less the 6 s timer (offscreen; Qt's coarse timer fires up to 5% early or late)"
echo "  QuilvexMANAGER on the sample: $(stats "${ours_tick[@]}")"
echo "  bare Qt window:               $(stats "${theirs_tick[@]}")"
