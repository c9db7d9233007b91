#!/usr/bin/env bash
# Compiles every file of src/ with clang as well, syntax only, with the build's own flags and
# warnings as errors: GCC builds the program, and this keeps src/ free of what clang warns about
# too. Runs after a build (it reads the build folder's compile_commands.json and the files the
# build generates); QX_JOBS sets how many compile at once (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QX_BUILD_DIR:-build}"
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "clang++ is not installed (scripts/packages.d/harden.txt)" >&2
  exit 1
fi
# One compile per line: the build's command with clang in place of the compiler, no object written.
python3 - "$BUILD_DIR/compile_commands.json" "$PWD/src/" "$(realpath "$BUILD_DIR")/src" "$clang" <<'PY' |
import json, shlex, sys
commands, sources, generated, clang = sys.argv[1:]
for entry in json.load(open(commands)):
    if not (entry["file"].startswith(sources) or entry["directory"] == generated):
        continue
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    kept, skip = [], False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        elif arg != "-c":
            kept.append(arg)
    print(shlex.join([clang, "-fsyntax-only", "-Werror"] + kept))
PY
  xargs -d '\n' -n 1 -P "${QX_JOBS:-$(nproc)}" sh -c 'eval "$1"' sh
