#!/usr/bin/env bash
# The setup program for 64-bit Windows: lorenz-flight-<version>-win64-setup.exe,
# written into DIST with Debian's makensis from packaging/windows/setup.nsi.
# It installs the very files of the zip, as scripts/windows-zip.sh staged
# them in BUILD (BUILD/zip/lorenz-flight-<version>-win64/), and takes the
# icon and the product's name, publisher and copyright from the Windows
# build in BUILD (packaging/windows/).
#
# The setup program is the same bytes on every build of a commit: makensis
# writes no time of its own, and the files it packs carry the times that
# windows-zip.sh gave them (SOURCE_DATE_EPOCH, or the last commit's).
#
# Usage: scripts/windows-setup.sh BUILD DIST [VERSION]
# VERSION (the project's by default) makes a setup program of another
# version from the same files, as the installer test does for an upgrade.
# Needs nsis and binutils-mingw-w64 (scripts/packages.sh's
# WINDOWS_BUILD_PACKAGES). Prints one line on failure.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 BUILD DIST [VERSION]" >&2
  exit 64
fi

die() {
  echo "windows-setup.sh: $*" >&2
  exit 1
}
trap 'die "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "$1" && pwd) || die "no build folder $1"
mkdir -p "$2"
dist=$(cd "$2" && pwd)

project_version=$(sed -n 's/^project(lorenz_flight VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$project_version" ] || die "no version in CMakeLists.txt"
version=${3:-$project_version}
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "the version '$version' is not MAJOR.MINOR.PATCH"
stage=$out/zip/lorenz-flight-$project_version-win64
product=$out/packaging/windows/product.nsh
[ -f "$stage/lorenz-flight.exe" ] || die "no staged files in $stage: run scripts/windows-zip.sh first"
[ -f "$product" ] || die "no $product: configure the Windows build first"
[ -z "$(find "$stage" -mindepth 1 ! -type f)" ] || die "$stage holds more than files: the setup program installs one flat folder"

# Every staged file, by name, in one order: what the setup program writes
# and what its uninstaller removes, and nothing else.
work=$out/setup
rm -rf "$work"
mkdir -p "$work"
files=()
while IFS= read -r file; do
  files+=("$file")
done < <(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort)
{
  echo '!macro INSTALL_FILES'
  printf '  File "%s"\n' "${files[@]/#/$stage/}"
  echo '!macroend'
  echo '!macro REMOVE_FILES'
  # $INSTDIR is makensis's, not the shell's.
  # shellcheck disable=SC2016
  printf '  Delete "$INSTDIR\\%s"\n' "${files[@]}"
  echo '!macroend'
} >"$work/files.nsh"

setup=lorenz-flight-$version-win64-setup.exe
# -WX: a warning (a missing string, an unused function) fails the build.
timeout 300 makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DSTAGE="$stage" -DFILES="$work/files.nsh" -DPRODUCT="$product" -DOUTFILE="$work/$setup" \
  -DVERSION="$version" "$root/packaging/windows/setup.nsi" >"$work/makensis.log" 2>&1 ||
  { tail -n 20 "$work/makensis.log" >&2; die "makensis failed (log: $work/makensis.log)"; }
# A 32-bit stub would crash on a Windows without 32-bit support and still
# report success: the setup program must be a 64-bit one.
x86_64-w64-mingw32-objdump -f "$work/$setup" | grep -q 'file format pei-x86-64' ||
  die "$setup is not a 64-bit Windows program"
mv "$work/$setup" "$dist/$setup" || die "$setup could not be written into $dist"
echo "Wrote $dist/$setup"
