#!/bin/sh
# Stands in for QuilvexGLOBAL: records the arguments it was started with, one per line.
out="$(dirname "$0")/global-args.txt"
: > "$out.part"
for a in "$@"; do printf '%s\n' "$a" >> "$out.part"; done
mv "$out.part" "$out"
