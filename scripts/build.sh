#!/usr/bin/env bash
# Configures and builds into build/ (or $QX_BUILD_DIR), showing only what is not progress noise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QX_BUILD_DIR:-build}"
[ -f "$BUILD_DIR/CMakeCache.txt" ] || cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
status=0
cmake --build "$BUILD_DIR" -j "$(nproc)" > "$BUILD_DIR/build.log" 2>&1 || status=$?
grep -Ev '^\[ *[0-9]+%\]|^-- |^gmake|^Consolidate compiler' "$BUILD_DIR/build.log" || true
exit "$status"
