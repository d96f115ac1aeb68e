#!/usr/bin/env bash
# The Debian package as a user meets it: builds it from a Release build of
# this tree (or takes the package it is given), has lintian check it (no
# error, no warning, even pedantic ones), installs it with apt-get, has a
# normal user start lorenz-flight from the PATH on a virtual X server,
# waits for the first frame-rate caption, ends the program with Escape (it
# must leave with status 0), purges the package and checks that none of the
# package's files is left behind.
#
# lintian (scripts/check-lintian.sh) and the program run as the user
# nobody, whom every Debian system has, with a temporary home of their own:
# lintian adds a line of its own for root, and the program is in
# /usr/games, which is on a normal user's PATH but not on root's.
#
# It installs and removes a system package, so it runs only as root, on a
# machine that can spare it (the CI runs it after ./test.sh), and refuses to
# touch a lorenz-flight package that was installed before it started.
#
# Every step has a limit; after ./test.sh, with the build done, the whole
# check takes well under 5 minutes. A failed step prints one line saying
# what happened, ends the program and the virtual X server, purges the
# package if this script installed it, and exits with status 1.
#
# Usage: scripts/check-package.sh [BUILD_DIR | PACKAGE.deb]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "check-package.sh: $*" >&2
    exit 1
}

if [ "$(id -u)" -ne 0 ]; then
    fail "this check installs and purges the lorenz-flight package with apt-get, which needs root; run it as root on a machine you can spare"
fi
package_state() {
    dpkg-query -W -f='${Status}' lorenz-flight 2>/dev/null || true
}
case "$(package_state)" in *" installed") fail "lorenz-flight is installed already; remove it first (apt-get purge lorenz-flight), this check installs and purges its own" ;; esac

build=${1:-build}
given_deb=
case "$build" in *.deb)
    given_deb=$(realpath "$build") || fail "no package at $build"
    [ -f "$given_deb" ] || fail "no package at $build" ;;
esac
source scripts/packages.sh
source scripts/xvfb.sh
source scripts/program_window.sh

work=
installed=false
cleanup() {
    end_program
    stop_xvfb
    if $installed; then
        apt_purge lorenz-flight >/dev/null 2>&1 ||
            echo "check-package.sh: the package could not be purged after the failure" >&2
    fi
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

timeout 2700 scripts/install-deps.sh package || fail "the packages needed for the check could not be installed"
if [ -z "$given_deb" ]; then
    timeout 300 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || fail "the Release build could not be configured"
    timeout 1800 cmake --build "$build" -j "$(nproc)" >/dev/null || fail "the Release build failed"
fi

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-package.XXXXXX")
# apt-get reads a local package as its unprivileged user.
chmod 755 "$work"

# The normal user, with Debian's PATH for normal users and a home that
# only it writes to.
user_home=$work/home
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
mkdir "$user_home"
chown nobody: "$user_home" || fail "cannot give the user nobody a temporary home"
chmod 700 "$user_home"
as_normal_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
                env -i HOME="$user_home" TMPDIR="$user_home" PATH="$user_path" LC_ALL=C.UTF-8)
if [ -n "$given_deb" ]; then
    cp "$given_deb" "$work/"
    chmod 644 "$work"/*.deb
else
    timeout 300 cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
fi
debs=("$work"/lorenz-flight_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages, not one"
deb=${debs[0]}
# The package's own files (not its folders, which it may share).
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
[ -s "$work/files" ] || fail "the package holds no files"
echo "Package: $(basename "$deb")"

timeout 1200 scripts/check-lintian.sh "$deb" || fail "lintian finds fault with $(basename "$deb")"

installed=true
apt_install "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install of $(basename "$deb") failed"; }
case "$(package_state)" in *" installed") ;; *) fail "dpkg does not count lorenz-flight as installed after apt-get install" ;; esac
while IFS= read -r file; do
    [ -e "$file" ] || fail "$file is missing after the installation"
done <"$work/files"
# The normal user's steps run in its home: it may not enter the folder this
# check was started from (root's home, say).
cd "$user_home"
found=$(timeout 30 "${as_normal_user[@]}" sh -c 'command -v lorenz-flight' || true)
[ "$found" = /usr/games/lorenz-flight ] ||
    fail "lorenz-flight on a normal user's PATH is '$found', not the installed /usr/games/lorenz-flight"

start_xvfb
# The normal user starts it by name; Mesa's software rasteriser, whatever
# the machine has.
PROGRAM=lorenz-flight
PROGRAM_RUNNER=("${as_normal_user[@]}" DISPLAY="$DISPLAY" LIBGL_ALWAYS_SOFTWARE=1)
start_program
find_window 60
[ "$(stat -c %u "/proc/$PROGRAM_PID")" = "$(id -u nobody)" ] || fail "the program does not run as the normal user"
wait_first_statistics 120
caption=$(caption)
escape_and_wait 30
stop_xvfb
echo "Ran from a normal user's PATH and ended with status 0 on Escape; caption: $caption"

apt_purge lorenz-flight >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get purge lorenz-flight failed"; }
installed=false
case "$(package_state)" in *" installed"|*config-files) fail "dpkg still knows lorenz-flight after the purge: $(package_state)" ;; esac
left=$(while IFS= read -r file; do [ -e "$file" ] && echo "$file"; done <"$work/files" || true)
[ -z "$left" ] || fail "files of the package are left after the purge: $(tr "\n" " " <<<"$left")"
echo "Installed, ran and purged with nothing left in $((SECONDS - started)) s."
