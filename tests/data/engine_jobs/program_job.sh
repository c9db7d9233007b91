#!/bin/sh
# A program job: leaves a mark that it ran.
echo ran > "$(dirname "$0")/program-ran.txt"
