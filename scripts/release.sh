#!/usr/bin/env bash
# Makes a release of the current commit: every artefact a user or a
# distribution takes, written into dist/, each checked, and all of them the
# same bytes on every run for the same commit.
#
#   dist/lorenz-flight_<version>_amd64.deb     Debian package, x86-64
#   dist/lorenz-flight_<version>_arm64.deb     Debian package, 64-bit Arm
#   dist/lorenz-flight-<version>-win64.zip     the program for 64-bit Windows
#   dist/lorenz-flight-<version>-win64-setup.exe  its setup program (from the same files)
#   dist/sdl/                                  the sources of the SDL.dll in the zip
#   dist/lorenz-flight-<version>.tar.gz        the tracked files of the commit
#   dist/SHA256SUMS                            the checksums of all of the above
#
# Every build sees SOURCE_DATE_EPOCH, the time of the last commit, so that
# no file carries the time of its build. The artefacts are then built a
# second time, from the unpacked source archive in another folder, and the
# two sets must be byte-identical; a difference is reported with the name
# of the member that differs.
#
# dist/ holds this version's artefacts and nothing else: a package left in
# a build folder by an earlier version never reaches it.
#
#   RELEASE_ARTEFACTS  the artefacts built (default: all, "deb-amd64 deb-arm64 zip";
#                      the source archive always is)
#   RELEASE_REBUILD    those of them built a second time (default: the same;
#                      empty: none, only the source archive is compared)
#   RELEASE_CHECKS     the checks made (default: all, "lintian appstream install")
#
# Checks: lintian --pedantic on both packages, run as an unprivileged user;
# the AppStream metadata with appstreamcli; and the amd64 package installed
# with apt-get, run from a normal user's PATH on a virtual X server, ended
# with Escape and purged (scripts/check-package.sh).
#
# As root it installs what it needs; otherwise it prints the apt-get line
# and stops. The build folders are shared with the other commands:
# build/ (./test.sh), build-portability/aarch64 (the portability check) and
# the Windows build, so that a run after them builds nothing twice.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS

fail() {
    echo "release.sh: FAILED: $*" >&2
    exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

artefacts=${RELEASE_ARTEFACTS:-deb-amd64 deb-arm64 zip}
rebuild=${RELEASE_REBUILD-$artefacts}
checks=${RELEASE_CHECKS-lintian appstream install}
# wanted WORD LIST: true when WORD is one of the words of LIST.
wanted() {
    case " $2 " in *" $1 "*) return 0 ;; esac
    return 1
}

# ---- what it needs ----
timeout 3600 scripts/install-deps.sh package || fail "the packages the release needs could not be installed"
source scripts/packages.sh
# diffoscope without its recommends: enough to name the member that differs.
wanted_packages=(git diffoscope-minimal)
wanted deb-arm64 "$artefacts" && wanted_packages+=("${AARCH64_BUILD_PACKAGES[@]}")
wanted zip "$artefacts" && wanted_packages+=("${WINDOWS_BUILD_PACKAGES[@]}")
ensure_packages "${wanted_packages[@]}" || fail "the packages the release needs are missing"

[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    fail "the tree has uncommitted changes: a release is made of a commit; commit or stash them first"

export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export TZ=UTC LC_ALL=C.UTF-8
umask 022
jobs=$(nproc)

version=$(sed -n -E 's/^project\(lorenz_flight VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
dist=$root/dist
log_dir=$root/build-release
mkdir -p "$log_dir"

# run_step LOG WHAT COMMAND...: runs a bounded build step with its output in
# LOG, and on failure prints the log's end and one line saying what failed.
run_step() {
    local log=$1 what=$2
    shift 2
    if ! "$@" >>"$log" 2>&1; then
        tail -n 30 "$log" >&2
        fail "$what failed (log: ${log#"$root"/})"
    fi
}

# build_deb SOURCE BUILD OUT [cmake arguments...]: a Release build of the
# program and its package, written into OUT. A build folder made here
# leaves the tests and benchmarks out; one made by another command keeps
# its own choice (the program is the same either way).
build_deb() {
    local source=$1 build=$2 out=$3
    shift 3
    local log extra=()
    log=$log_dir/$(basename "$build").log
    : >"$log"
    [ -e "$build/CMakeCache.txt" ] || extra=(-DLORENZ_BUILD_TESTS=OFF -DLORENZ_BUILD_BENCH=OFF)
    run_step "$log" "configuring $build" timeout 600 cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DLORENZ_SANITIZE=OFF "${extra[@]}" "$@"
    run_step "$log" "building $build" timeout 1800 cmake --build "$build" -j "$jobs"
    # cpack adds its package to what the folder holds: one of an earlier
    # version would go out with this one.
    rm -rf "$build/cpack"
    run_step "$log" "packaging $build" timeout 600 cpack -G DEB -B "$build/cpack" --config "$build/CPackConfig.cmake"
    mkdir -p "$out"
    cp "$build"/cpack/lorenz-flight_"$version"_*.deb "$out/" || fail "cpack wrote no lorenz-flight_${version} package in $build/cpack"
}

# build_windows_zip SOURCE BUILD OUT: the Windows zip and SDL's sources.
build_windows_zip() {
    local source=$1 build=$2 out=$3
    local log extra=()
    log=$log_dir/$(basename "$build").log
    : >"$log"
    [ -e "$build/CMakeCache.txt" ] || extra=(-DLORENZ_BUILD_TESTS=OFF -DLORENZ_BUILD_BENCH=OFF)
    run_step "$log" "the Windows build in $build" timeout 3600 "$source/scripts/windows-zip.sh" "$build" "$out" "${extra[@]}"
}

# build_all SOURCE BUILD_PREFIX OUT WHICH: the artefacts named in WHICH.
build_all() {
    local source=$1 out=$3 which=$4
    local amd64_build arm64_build windows_build
    if [ "$2" = shared ]; then
        amd64_build=$root/build
        arm64_build=$root/build-portability/aarch64
        windows_build=$root/build-windows
    else
        amd64_build=$2/amd64
        arm64_build=$2/arm64
        windows_build=$2/windows
    fi
    if wanted deb-amd64 "$which"; then
        echo "  amd64 package"
        build_deb "$source" "$amd64_build" "$out"
    fi
    if wanted deb-arm64 "$which"; then
        echo "  arm64 package"
        build_deb "$source" "$arm64_build" "$out" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-linux-gnu.cmake"
    fi
    if wanted zip "$which"; then
        echo "  Windows zip"
        build_windows_zip "$source" "$windows_build" "$out"
    fi
}

# ---- the artefacts ----
echo "Release $version of $(git log -1 --format='%h, %cd' --date=iso-strict), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
rm -rf "$dist"
mkdir -p "$dist"
source_archive=lorenz-flight-$version.tar.gz
# git writes the commit's time into the archive and compresses it without
# a time stamp of its own.
timeout 300 git archive --format=tar.gz --prefix="lorenz-flight-$version/" -o "$dist/$source_archive" HEAD ||
    fail "git archive failed"
echo "Building into dist/:"
build_all "$root" shared "$dist" "$artefacts"
# Every artefact is named with this version, or lies in a folder that is.
stray=$(cd "$dist" && find . -mindepth 1 -maxdepth 1 ! -name "*[-_]${version}[-_.]*" -printf '%P ')
[ -z "$stray" ] || fail "dist/ holds what is not of version $version: $stray"
sums=$(cd "$dist" && find . -type f -printf '%P\n' | sort | xargs -d '\n' sha256sum) || fail "sha256sum failed"
echo "$sums" >"$dist/SHA256SUMS"

# ---- the same again, from the source archive in another folder ----
again=$log_dir/again
rm -rf "$again"
mkdir -p "$again/source" "$again/dist"
tar -xzf "$dist/$source_archive" -C "$again/source" --strip-components=1 || fail "the source archive does not unpack"
echo "Building again from the source archive ($rebuild):"
build_all "$again/source" "$again/build" "$again/dist" "$rebuild"
timeout 300 git archive --format=tar.gz --prefix="lorenz-flight-$version/" -o "$again/dist/$source_archive" HEAD ||
    fail "git archive failed"

# ---- the same bytes? ----
# Each artefact built twice must be byte-identical; for one that is not,
# diffoscope names the members that differ, from the archive down to the
# file.
different=()
while IFS= read -r file; do
    cmp -s "$dist/$file" "$again/dist/$file" && continue
    different+=("$file")
    # diffoscope exits with 1 when it finds a difference. Its headings name
    # the members at every level; the layers of the archive itself and its
    # listings are left out.
    members=$( (timeout 600 diffoscope --no-progress --text - "$dist/$file" "$again/dist/$file" 2>/dev/null || true) |
              sed -n -E 's/^[│ ]*├── //p' |
              grep -v -E '^(file list|zipinfo .*|stat \{\})$|\.tar(\.(gz|xz|zst))?$' |
              awk '!seen[$0]++' | head -n 12 | paste -sd ',' | sed 's/,/, /g' || true)
    echo "release.sh: $file is not the same in two builds; it differs in: ${members:-(diffoscope names no member)}" >&2
done < <(cd "$again/dist" && find . -type f -printf '%P\n' | sort)
[ ${#different[@]} -eq 0 ] || fail "not reproducible: ${different[*]}"
echo "Reproducible: the second build gave the same bytes ($rebuild, and the source archive)."

# ---- checks ----
debs=()
for arch in amd64 arm64; do
    if wanted "deb-$arch" "$artefacts"; then
        [ -f "$dist/lorenz-flight_${version}_$arch.deb" ] || fail "dist/ has no lorenz-flight_${version}_$arch.deb"
        debs+=("$dist/lorenz-flight_${version}_$arch.deb")
    fi
done
if wanted lintian "$checks" && [ ${#debs[@]} -gt 0 ]; then
    timeout 1200 scripts/check-lintian.sh "${debs[@]}" || fail "lintian finds fault with the packages"
fi
if wanted appstream "$checks" && wanted deb-amd64 "$artefacts"; then
    metainfo_dir=$log_dir/metainfo
    rm -rf "$metainfo_dir"
    mkdir -p "$metainfo_dir"
    dpkg-deb -x "$dist/lorenz-flight_${version}_amd64.deb" "$metainfo_dir" || fail "the amd64 package does not unpack"
    metainfo=("$metainfo_dir"/usr/share/metainfo/*.metainfo.xml)
    [ -f "${metainfo[0]}" ] || fail "the amd64 package has no AppStream metadata"
    timeout 120 appstreamcli validate --no-net --pedantic "${metainfo[0]}" >"$log_dir/appstream.log" 2>&1 ||
        { cat "$log_dir/appstream.log" >&2; fail "appstreamcli rejects $(basename "${metainfo[0]}")"; }
    echo "AppStream: $(basename "${metainfo[0]}") is valid."
fi
if ! wanted install "$checks" || ! wanted deb-amd64 "$artefacts"; then
    :
elif [ "$(id -u)" -eq 0 ]; then
    timeout 1800 scripts/check-package.sh "$dist/lorenz-flight_${version}_amd64.deb" ||
        fail "the amd64 package does not install, run and purge cleanly"
else
    echo "Not root: the amd64 package was not installed and run (scripts/check-package.sh needs root)."
fi

# ---- the table ----
echo
printf '%-64s %10s\n' artefact bytes
while IFS= read -r file; do
    printf '%-64s %10s\n' "$file" "$(stat -c %s "$dist/$file")"
done < <(cd "$dist" && find . -type f -printf '%P\n' | sort)
echo
echo "release.sh: passed: $version, $(grep -c . "$dist/SHA256SUMS") files in dist/, built twice alike ($rebuild, the source archive) and checked (${checks:-no checks}), in $((SECONDS - started)) s"
