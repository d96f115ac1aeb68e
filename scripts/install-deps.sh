#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing needs, and
# only those that are missing. Usage: scripts/install-deps.sh run|test
set -euo pipefail

build_packages=(cmake g++ pkg-config libglu1-mesa-dev libgl1-mesa-dri)
run_packages=(xvfb xauth xdotool x11-utils imagemagick)
test_packages=(xvfb xauth xdotool x11-utils imagemagick libx11-dev libxtst-dev libgtest-dev libbenchmark-dev
               desktop-file-utils man-db dpkg-dev librsvg2-bin)

case "${1:-run}" in
  run) wanted=("${build_packages[@]}" "${run_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 64 ;;
esac

# A package counts as installed when it is installed for this machine's own
# architecture (or for all). With a second architecture enabled, dpkg-query
# prints a line for each architecture a package is known in, so the lines
# are read one by one.
native_arch=$(dpkg --print-architecture)
installed() {
  dpkg-query -W -f='${db:Status-Abbrev}|${Architecture}\n' "$1" 2>/dev/null |
    awk -F'|' -v native="$native_arch" '$1 ~ /^ii/ && ($2 == native || $2 == "all") { found = 1 } END { exit !found }'
}

missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
# The SDL 1.2 API: the maintained implementation over SDL2 unless the
# classic library is already there (the two conflict; either will do).
if ! installed libsdl1.2-compat-dev && ! installed libsdl1.2-dev; then
  missing+=(libsdl1.2-compat-dev)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Install them as root, then run this command again:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
