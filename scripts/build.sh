#!/usr/bin/env bash
# Configures and builds into build/ (or $QX_BUILD_DIR). Without arguments it builds everything
# (the program, its tests and benches); with target names only those, as scripts/run does for the
# program. QX_BUILD_PROGRESS=1 shows the compiler's progress as it goes; otherwise only what is
# not progress noise is shown, after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QX_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  [ "${QX_BUILD_PROGRESS:-0}" = 1 ] &&
    echo "First build: the program alone takes about 8 minutes on 2 cores (later starts take seconds)."
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
status=0
if [ "${QX_BUILD_PROGRESS:-0}" = 1 ]; then
  set +e
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}" 2>&1 | tee "$BUILD_DIR/build.log" |
    { grep --line-buffered -E '^\[ *[0-9]+%\] Building|error|warning' || true; }
  status=${PIPESTATUS[0]}
  set -e
else
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}" > "$BUILD_DIR/build.log" 2>&1 || status=$?
  grep -Ev '^\[ *[0-9]+%\]|^-- |^gmake|^Consolidate compiler' "$BUILD_DIR/build.log" || true
fi
exit "$status"
