#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its test servers need. Quiet and quick
# when they are already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc sqlite3
  libcups2-dev libexpat1-dev zlib1g-dev
  xvfb xauth xdg-utils shared-mime-info tzdata
)
for list in "$(dirname "$0")"/packages.d/*.txt; do
  [ -e "$list" ] || continue
  while read -r p _; do
    case "$p" in ""|\#*) ;; *) PACKAGES+=("$p") ;; esac
  done < "$list"
done

# One query for all packages: a no-op run stays quick.
missing=()
declare -A installed=()
while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '/install ok installed/ {print $1}' || true)
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
