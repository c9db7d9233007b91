#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its test servers need. Quiet and quick
# when they are already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc sqlite3
  libcups2-dev libexpat1-dev
  xvfb xauth xdg-utils shared-mime-info tzdata
)
for list in "$(dirname "$0")"/packages.d/*.txt; do
  [ -e "$list" ] || continue
  while read -r p _; do
    case "$p" in ""|\#*) ;; *) PACKAGES+=("$p") ;; esac
  done < "$list"
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
