#!/usr/bin/env bash
# The program for 64-bit Windows, as a zip: builds SDL 1.2 and GoogleTest
# for Windows (scripts/windows-deps.sh), then the program of the tree this
# script is in, in BUILD; checks that the program is a console program and needs no DLL but Windows' own and SDL.dll; and
# writes lorenz-flight-<version>-win64.zip with SDL's Debian source files
# beside it (SDL is LGPL: its source goes with the program) into DIST. The
# build fails on a warning when configured with CI=true (CMakeLists.txt).
#
# The zip is the same bytes on every build of a commit: its members are
# sorted, carry no extra attributes and have the time SOURCE_DATE_EPOCH
# names (the last commit's time when it is not set).
#
# Usage: scripts/windows-zip.sh BUILD DIST [cmake arguments...]
# Needs what scripts/check-windows.sh installs. Prints one line on failure.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD DIST [cmake arguments...]" >&2; exit 64; }

die() {
  echo "windows-zip.sh: $*" >&2
  exit 1
}
trap 'die "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1" "$2"
out=$(cd "$1" && pwd)
dist=$(cd "$2" && pwd)
shift 2
jobs=$(nproc)

"$root/scripts/windows-deps.sh" "$out/deps" || die "SDL 1.2 or GoogleTest did not build for Windows"
log=$out/build.log
echo "== building for Windows (log: $log)"
if ! timeout 300 cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release "$@" >"$log" 2>&1 ||
  ! timeout 1200 cmake --build "$out" -j "$jobs" >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  # The compiler's (or CMake's) first error says what went wrong.
  die "the build failed: $(grep -a -m 1 -E 'error:|Error' "$log" || echo "see $log")"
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

version=$(sed -n 's/^project(lorenz_flight VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || die "no version in CMakeLists.txt"
name=lorenz-flight-$version-win64
stage=$out/zip/$name
rm -rf "$out/zip"
mkdir -p "$stage"
cp "$exe" "$out/deps/prefix/bin/SDL.dll" "$stage/" || die "lorenz-flight.exe or SDL.dll could not be staged"
# strip writes the time of day into the header unless SOURCE_DATE_EPOCH
# names a time; 0 is what the linker's --no-insert-timestamp writes.
SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip --strip-unneeded "$stage/lorenz-flight.exe" ||
  die "strip failed on the staged lorenz-flight.exe"
# Text for Windows users, with Windows' line ends: how to run it, the
# program's licence, SDL's, and those of the mingw-w64 runtime that is
# linked into the program (its C runtime start-up and winpthreads, and GCC's
# libgcc and libstdc++).
crlf() {
  [ -s "$1" ] || die "$1 is missing or empty"
  sed 's/\r$//; s/$/\r/' "$1" >"$2" || die "$2 could not be written"
}
crlf "$root/packaging/windows/README.txt" "$stage/README.txt"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$out/deps/sdl-COPYING" "$stage/SDL-LICENSE.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/MINGW-W64-RUNTIME-NOTICE.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/GCC-RUNTIME-NOTICE.txt"
# The same bytes from every build: the commit's time on every member, one
# order, no extra attributes.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null)}
[ -n "$epoch" ] || die "no time for the zip's members: set SOURCE_DATE_EPOCH, or build from a git clone"
find "$stage" -exec env TZ=UTC touch -h -d "@$epoch" {} + || die "the staged files' times could not be set"
rm -f "$dist/$name.zip"
(cd "$out/zip" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -9 "$dist/$name.zip" -@) ||
  die "the zip could not be written"
rm -rf "$dist/$name-sdl-source"
cp -r "$out/deps/sdl-dist" "$dist/$name-sdl-source" || die "SDL's sources could not be copied into $dist"
echo "Wrote $dist/$name.zip and $dist/$name-sdl-source/"
# The setup program, from the same staged files (scripts/windows-setup.sh).
"$root/scripts/windows-setup.sh" "$out" "$dist" || die "the setup program could not be built"
