#!/usr/bin/env bash
# The 64-bit Windows build in one command: installs what is missing (as
# root; otherwise prints the apt-get line and exits non-zero), builds SDL
# 1.2 and GoogleTest for Windows and then the program and its tests with
# mingw-w64 in build-windows/, runs the unit, GL and end-to-end tests
# under wine on a virtual X server, writes lorenz-flight-<version>-win64.zip
# with SDL's Debian source files into dist/, and runs the program from the
# unpacked zip in a fresh wine prefix. Prints a one-line verdict,
# "check-windows.sh: passed: ..." or "check-windows.sh: FAILED: <the first
# error>"; exits non-zero on any failure. Arguments go to CTest (for example -R
# WindowsPlatform, or -L gl).
set -euo pipefail
started=$SECONDS
verdict() {
  echo "check-windows.sh: $1 ($((SECONDS - started)) s)"
}
die() {
  verdict "FAILED: $*" >&2
  exit 1
}
trap 'die "line $LINENO: $BASH_COMMAND exited with status $?"' ERR
cd "$(dirname "$0")/.." || die "cannot enter the project's folder"
root=$PWD
out=$root/build-windows
dist=$root/dist
jobs=$(nproc)

# ---- packages ----

source scripts/packages.sh
# g++ and libx11-dev build the end-to-end tests' close-request sender for
# this machine; ImageMagick reads the window's pixels after the resizes.
wanted=("${WINDOWS_BUILD_PACKAGES[@]}" wine wine64 g++ libx11-dev
        xvfb xauth xdotool x11-utils imagemagick libgl1 libgl1-mesa-dri
        libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1)
# The installer test reads the Start-menu shortcut and the program's manifest.
wanted+=(liblnk-utils libxml2-utils)
ensure_packages "${wanted[@]}" || die "packages missing"

# ---- build ----

# The end-to-end tests' close request is an X client message, sent by a
# tool built for this machine.
mkdir -p "$out/host"
timeout 300 c++ -std=c++17 -O2 -Wall -Wextra -Werror -o "$out/host/send_close_request" \
  tests/e2e/send_close_request.cpp -lX11 || die "send_close_request did not build for this machine"
# The program, its tests and the zip.
# Its own failure line is the first error.
if ! timeout 3600 scripts/windows-zip.sh "$out" "$dist" -DLORENZ_BUILD_TESTS=ON -DLORENZ_BUILD_BENCH=OFF \
    -DLORENZ_HOST_SEND_CLOSE_REQUEST="$out/host/send_close_request" 2>"$out/windows-zip.err"; then
  cat "$out/windows-zip.err" >&2
  die "$(grep -a '^windows-zip.sh: ' "$out/windows-zip.err" | tail -n 1 || echo "the Windows build or its zip failed")"
fi
version=$(sed -n 's/^project(lorenz_flight VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=lorenz-flight-$version-win64

# ---- tests under wine ----

source scripts/xvfb.sh
source scripts/wine.sh
prefixes=()
cleanup() {
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix stop_wineserver
  done
  stop_xvfb
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
# A wine prefix made without DISPLAY keeps its programs from opening
# windows, so the server comes first.
start_xvfb || die "the virtual X server did not start"
export LIBGL_ALWAYS_SOFTWARE=1

prefixes+=("$out/wine-prefix" "$out/wine-prefix-no-display")
(wine_environment "$out/wine-prefix" && wine_ready) || die "the wine prefix could not be made"
# The end-to-end test without a display has a prefix of its own, made
# without one (see tests/e2e/CMakeLists.txt).
(unset DISPLAY && wine_environment "$out/wine-prefix-no-display" && wine_ready) ||
  die "the wine prefix for the test without a display could not be made"
echo "== unit, GL and end-to-end tests under wine"
status=0
timeout -k 10 1500 ctest --test-dir "$out" --no-tests=error --output-on-failure --timeout 300 -j "$jobs" "$@" \
  >"$out/ctest.log" 2>&1 || status=1
cat "$out/ctest.log"
result=$(grep -E '^[0-9]+% tests passed' "$out/ctest.log" | tail -n 1 || true)
# The names CTest lists after "The following tests FAILED:".
failed_tests=$(sed -n -E '/^The following tests FAILED:/,$ s/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' "$out/ctest.log" |
  paste -sd ' ' || true)
[ $status -eq 0 ] || die "tests under wine: ${result:-did not finish}${failed_tests:+ (failed: $failed_tests)}"

# ---- the zip as a Windows user meets it ----

echo "== the program from the zip, in a fresh wine prefix"
zip_work=$out/zip-run
prefixes+=("$zip_work/prefix")
timeout -k 10 600 bash tests/windows/zip_run.sh "$dist/$name.zip" "$zip_work" || die "the program from the zip did not run"

# ---- the setup program as Windows users meet it ----

echo "== the setup program, in a fresh wine prefix"
prefixes+=("$out/setup-run/prefix")
timeout -k 10 1200 bash tests/windows/setup_run.sh "$dist/$name-setup.exe" "$out" "$out/setup-run" ||
  die "the setup program did not install, upgrade and uninstall cleanly"

verdict "passed: the build, ${result:-the tests} under wine, dist/$name.zip runs, dist/$name-setup.exe installs and uninstalls"
