#!/usr/bin/env bash
# Installs the Debian packages of one set: "program" (scripts/packages.d/program.txt: what
# building and running the program needs, for scripts/run) or "test" (that and every other list
# there: the test programs, servers, readers and tools, for scripts/test; the default). Quiet and
# quick when they are already there. With --dry-run it installs nothing and prints the set and
# what it would install.
#   ./scripts/deps.sh [--dry-run] [program|test]
set -euo pipefail

dry_run=0
set_name=test
for arg in "$@"; do
  case "$arg" in
    --dry-run) dry_run=1 ;;
    program | test) set_name=$arg ;;
    *)
      echo "usage: $0 [--dry-run] [program|test]" >&2
      exit 2
      ;;
  esac
done

lists=("$(dirname "$0")/packages.d/program.txt")
if [ "$set_name" = test ]; then
  for list in "$(dirname "$0")"/packages.d/*.txt; do
    [ "$(basename "$list")" = program.txt ] || lists+=("$list")
  done
fi
PACKAGES=()
for list in "${lists[@]}"; do
  while read -r p _; do
    case "$p" in "" | \#*) ;; *) PACKAGES+=("$p") ;; esac
  done <"$list"
done

# One query for all packages: a no-op run stays quick.
missing=()
declare -A installed=()
while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '/install ok installed/ {print $1}' || true)
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ "$dry_run" = 1 ]; then
  echo "The $set_name set (${#PACKAGES[@]} packages): ${PACKAGES[*]}"
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Would install: ${missing[*]}"
  else
    echo "Would install nothing: all are installed."
  fi
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
