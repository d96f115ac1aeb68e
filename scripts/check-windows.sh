#!/usr/bin/env bash
# The 64-bit Windows build in one command: installs what is missing (as
# root; otherwise prints the apt-get line and exits non-zero), builds SDL
# 1.2 and GoogleTest for Windows and then the program and its tests with
# mingw-w64 in build-windows/, runs the unit, GL and end-to-end tests
# under wine on a virtual X server, writes lorenz-flight-<version>-win64.zip
# with SDL's Debian source files into dist/, and runs the program from the
# unpacked zip in a fresh wine prefix. Prints a one-line verdict; exits non-zero on any
# failure. Arguments go to CTest (for example -R WindowsPlatform or -L gl).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
dist=$root/dist
jobs=$(nproc)
started=$SECONDS

verdict() {
  echo "windows: $1 ($((SECONDS - started)) s)"
}
die() {
  echo "$*" >&2
  verdict "FAILED: $*"
  exit 1
}

# ---- packages ----

source scripts/packages.sh
# g++ and libx11-dev build the end-to-end tests' close-request sender for
# this machine; ImageMagick reads the window's pixels after the resizes.
wanted=(cmake pkg-config g++ libx11-dev g++-mingw-w64-x86-64-posix wine wine64 googletest dpkg-dev make file zip unzip
        xvfb xauth xdotool x11-utils imagemagick libgl1 libgl1-mesa-dri
        libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1)
missing=()
for package in "${wanted[@]}"; do
  package_installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    verdict "FAILED: packages missing"
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  timeout 600 apt-get update -qq || die "apt-get update failed"
  timeout 1200 apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}" ||
    die "the packages could not be installed"
fi

# ---- build ----

mkdir -p "$out"
scripts/windows-deps.sh "$out/deps" || die "SDL 1.2 or GoogleTest did not build for Windows"
log=$out/build.log
echo "== building (log: ${log#"$root"/})"
# The end-to-end tests' close request is an X client message, sent by a
# tool built for this machine.
mkdir -p "$out/host"
timeout 300 c++ -std=c++17 -O2 -Wall -Wextra -o "$out/host/send_close_request" tests/e2e/send_close_request.cpp \
  -lX11 >"$log" 2>&1 &&
timeout 300 cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLORENZ_BUILD_TESTS=ON -DLORENZ_BUILD_BENCH=OFF \
  -DLORENZ_HOST_SEND_CLOSE_REQUEST="$out/host/send_close_request" >>"$log" 2>&1 &&
  timeout 1200 cmake --build "$out" -j "$jobs" >>"$log" 2>&1 || { tail -n 30 "$log" >&2; die "the build failed"; }
if grep -q 'warning:' "$log"; then
  grep 'warning:' "$log" >&2
  die "the build has warnings"
fi

exe=$out/lorenz-flight.exe
# Only Windows' own DLLs and SDL.dll: the C++ runtime is in the program.
headers=$(x86_64-w64-mingw32-objdump -p "$exe") || die "objdump cannot read lorenz-flight.exe"
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -u | tr '\n' ' ')
echo "lorenz-flight.exe imports: $dlls"
for dll in $dlls; do
  case ${dll^^} in
    SDL.DLL | KERNEL32.DLL | MSVCRT.DLL | OPENGL32.DLL | GLU32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL) ;;
    *) die "lorenz-flight.exe needs $dll, which Windows does not have" ;;
  esac
done
case " ${dlls^^}" in *" SDL.DLL "*) ;; *) die "lorenz-flight.exe does not link SDL.dll" ;; esac
grep -q 'Subsystem.*Windows CUI' <<<"$headers" || die "lorenz-flight.exe is not a console program"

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
result=$(grep -E '^[0-9]+% tests passed' "$out/ctest.log" | tail -n 1)
[ $status -eq 0 ] || die "tests under wine: ${result:-did not finish}"

# ---- the zip ----

version=$(sed -n 's/^project(lorenz_flight VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no version in CMakeLists.txt"
name=lorenz-flight-$version-win64
stage=$out/zip/$name
rm -rf "$out/zip"
mkdir -p "$stage" "$dist"
cp "$exe" "$out/deps/prefix/bin/SDL.dll" "$stage/"
# strip writes the time of day into the header unless SOURCE_DATE_EPOCH
# names a time; 0 is what the linker's --no-insert-timestamp writes.
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip --strip-unneeded "$stage/lorenz-flight.exe"
# Text for Windows users, with Windows' line ends: how to run it, the
# program's licence, SDL's, and those of the mingw-w64 runtime that is
# linked into the program (its C runtime start-up and winpthreads, and GCC's
# libgcc and libstdc++).
crlf() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}
crlf packaging/windows/README.txt "$stage/README.txt"
crlf LICENSE "$stage/LICENSE.txt"
crlf "$out/deps/sdl-COPYING" "$stage/SDL-LICENSE.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/MINGW-W64-RUNTIME-NOTICE.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/GCC-RUNTIME-NOTICE.txt"
# The same bytes from every build: fixed times, members in one order, no
# extra attributes.
find "$stage" -exec env TZ=UTC touch -h -d 2026-01-01T00:00:00 {} +
rm -f "$dist/$name.zip"
(cd "$out/zip" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$dist/$name.zip" -@) ||
  die "the zip could not be written"
# SDL is LGPL: its source goes with the program.
rm -rf "$dist/$name-sdl-source"
cp -r "$out/deps/sdl-dist" "$dist/$name-sdl-source"
echo "Wrote dist/$name.zip and dist/$name-sdl-source/"

# ---- the zip as a Windows user meets it ----

echo "== the program from the zip, in a fresh wine prefix"
zip_work=$out/zip-run
prefixes+=("$zip_work/prefix")
timeout -k 10 600 bash tests/windows/zip_run.sh "$dist/$name.zip" "$zip_work" || die "the program from the zip did not run"

verdict "OK: the build, ${result:-the tests} under wine, dist/$name.zip runs"
