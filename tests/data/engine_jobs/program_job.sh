#!/bin/sh
# A program job: leaves a mark that it ran, whole once it appears.
out="$(dirname "$0")/program-ran.txt"
echo ran > "$out.part"
mv "$out.part" "$out"
