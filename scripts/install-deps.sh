#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing needs, and
# only those that are missing. Usage: scripts/install-deps.sh run|test|package
# (package: what the tests need, and lintian for scripts/check-package.sh)
set -euo pipefail

# CMake only recommends make, which an install without recommends leaves out.
build_packages=(cmake make g++ pkg-config libglu1-mesa-dev libgl1-mesa-dri)
run_packages=(xvfb xauth xdotool x11-utils imagemagick)
# CPack reads the binary's dependencies for the Debian package with file
# and dpkg-shlibdeps (dpkg-dev).
test_packages=(xvfb xauth xdotool x11-utils imagemagick libx11-dev libxtst-dev libgtest-dev libbenchmark-dev
               desktop-file-utils man-db dpkg-dev file librsvg2-bin appstream)
package_packages=(lintian)

case "${1:-run}" in
  run) wanted=("${build_packages[@]}" "${run_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  *) echo "usage: $0 run|test|package" >&2; exit 64 ;;
esac

source "$(dirname "$0")/packages.sh"

# The SDL 1.2 API: the maintained implementation over SDL2 unless the
# classic library is already there (the two conflict; either will do).
if ! package_installed libsdl1.2-compat-dev && ! package_installed libsdl1.2-dev; then
  wanted+=(libsdl1.2-compat-dev)
fi
ensure_packages "${wanted[@]}"
