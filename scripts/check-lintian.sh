#!/usr/bin/env bash
# Debian's own checks on packages, pedantic ones included: informational
# lines are shown, an error, a warning or a pedantic remark fails (one that
# cannot be met would be overridden in the package, with its reason).
#
# lintian runs as the user nobody, whom every Debian system has, with a
# temporary home of its own and none of this machine's lintian settings:
# as root it would add a remark of its own.
#
# Usage: scripts/check-lintian.sh PACKAGE.deb...   (as root, or as a normal user)
set -euo pipefail

fail() {
    echo "check-lintian.sh: $*" >&2
    exit 1
}
[ $# -gt 0 ] || fail "usage: $0 PACKAGE.deb..."
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh package installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-lintian.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
runner=()
if [ "$(id -u)" -eq 0 ]; then
    mkdir "$work/home"
    chown nobody: "$work/home"
    chmod 700 "$work/home"
    runner=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
            env -i HOME="$work/home" TMPDIR="$work/home" PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C.UTF-8)
fi

for deb in "$@"; do
    [ -f "$deb" ] || fail "no package at $deb"
    # The user may not be able to read the caller's folders.
    cp "$deb" "$work/"
    copy=$work/$(basename "$deb")
    chmod 644 "$copy"
    # In the temporary folder: the user may not enter the caller's.
    output=$(cd "$work" && timeout 600 "${runner[@]}" lintian --no-cfg --pedantic --display-info --color never \
             --fail-on error,warning,pedantic "$copy" 2>&1) ||
        fail "lintian finds fault with $(basename "$deb"): $output"
    [ -z "$output" ] || echo "$output"
    echo "lintian --pedantic: $(basename "$deb"): no error, no warning, no pedantic remark"
    rm -f "$copy"
done
