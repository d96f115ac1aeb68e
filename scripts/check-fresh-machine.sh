#!/usr/bin/env bash
# The README's promise on a fresh machine: makes a minimal Debian 12
# (debootstrap --variant=minbase) in build-fresh/root, brings the current
# commit in with git clone, and runs there, as root with a clean
# environment, the README's two commands exactly as the README gives them
# (./run.sh first, with no apt-get update before: the commands must do all
# the set-up themselves), then the command given as arguments, if any
# (the CI gives its list of checks). Removes the root at the end.
#
# The root gets the archive and the suites this machine's apt uses and its
# proxy and validity settings, nothing else of its configuration. Everything
# runs in a private mount and process namespace: a run killed at any point
# leaves no mount and no process behind, and the next run clears the root
# it left. Every step has a limit; a failure prints one line saying which
# command failed and why, and the status is non-zero.
#
# Needs root, debootstrap (installed when missing) and git. Uncommitted
# changes are not part of the check: it tests the commit.
#
# Usage: scripts/check-fresh-machine.sh [COMMAND [ARGUMENT...]]
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD
base=$project/build-fresh
root=$base/root
clone=/root/lorenz-flight
me=check-fresh-machine.sh

fail() {
  echo "$me: $*" >&2
  exit 1
}

# Prints what is mounted at or below the root, as findmnt sees it.
mounts_below_root() {
  findmnt -rn -o TARGET | awk -v r="$root" '$0 == r || index($0, r "/") == 1'
}

# Removes the root, but only once nothing is mounted below it, and never
# crossing into another file system.
remove_root() {
  [ -e "$root" ] || return 0
  local left
  left=$(mounts_below_root)
  [ -z "$left" ] || fail "not removing $root: still mounted below it: $(tr '\n' ' ' <<<"$left")"
  timeout -k 10 900 rm -rf --one-file-system "$root" || fail "rm -rf --one-file-system $root failed"
}

if [ "${1:-}" != --in-namespace ]; then
  [ "$(id -u)" -eq 0 ] || fail "this check makes a Debian root with debootstrap and enters it, which needs root"
  source scripts/packages.sh
  host_missing=()
  for tool in debootstrap:debootstrap git:git unshare:util-linux findmnt:util-linux; do
    command -v "${tool%%:*}" >/dev/null || package_installed "${tool#*:}" || host_missing+=("${tool#*:}")
  done
  if [ ${#host_missing[@]} -gt 0 ]; then
    apt_update || fail "apt-get update failed on this machine"
    apt_install "${host_missing[@]}" || fail "apt-get install ${host_missing[*]} failed on this machine"
  fi
  commit=$(git -C "$project" rev-parse --verify HEAD) || fail "git rev-parse HEAD failed: $project is not a git clone"
  [ -z "$(git -C "$project" status --porcelain --untracked-files=no)" ] ||
    echo "$me: uncommitted changes are left out; checking commit $commit"

  mkdir -p "$base"
  # One run at a time per clone. The namespace's first process holds the
  # lock (the commands it starts do not) until its end, which ends every
  # process of the namespace.
  exec 9>"$base/lock"
  timeout 10 flock 9 || fail "another run holds $base/lock"
  # A run killed before its end leaves its root behind (its mounts went
  # with its namespace).
  remove_root

  # The Debian 12 suites, archives and components this machine's apt reads,
  # from apt itself (one-line and deb822 sources alike, whether or not
  # their lists have been fetched); archives of other suites or components
  # are left out, as their keys would be.
  sources=$(apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    awk '$2 !~ /^bookworm(-updates|-security)?$/ || $3 !~ /^(main|contrib|non-free|non-free-firmware)$/ { next }
         { key = $1 " " $2; if (!(key in comps)) { order[++n] = key; comps[key] = $3 }
           else if (index(" " comps[key] " ", " " $3 " ") == 0) comps[key] = comps[key] " " $3 }
         END { for (i = 1; i <= n; i++) print "deb " order[i] " " comps[order[i]] }')
  mirror=$(awk '$3 == "bookworm" { print $2; exit }' <<<"$sources")
  [ -n "$mirror" ] || fail "apt on this machine reads no bookworm archive (apt-get indextargets lists none)"
  # Its network settings only: proxies and the checks of the Release
  # files' dates.
  network=$(apt-config dump | grep -E '^Acquire::(https?|ftp)::Proxy|^Acquire::Check-(Valid-Until|Date) ' || true)
  http_proxy_setting=$(apt-config shell p Acquire::http::Proxy | sed -n "s/^p='\(.*\)'$/\1/p")

  export FRESH_SOURCES=$sources FRESH_MIRROR=$mirror FRESH_NETWORK=$network FRESH_COMMIT=$commit
  [ -n "$http_proxy_setting" ] && [ "$http_proxy_setting" != DIRECT ] && export http_proxy=$http_proxy_setting
  # The namespace's first process is this script again; when unshare is
  # killed, the kernel kills it and with it every process and mount of the
  # namespace.
  exec unshare --mount --propagation private --pid --fork --kill-child -- bash "$0" --in-namespace "$@"
fi
shift

# ---- inside the private namespace ----

log=$base/step.log
failure=
finish() {
  local status=$?
  for mount in proc sys dev; do
    mountpoint -q "$root/$mount" 2>/dev/null && umount -R "$root/$mount" 2>/dev/null
  done
  # Whatever the namespace still holds below the root goes with it; the
  # removal waits for an empty findmnt all the same.
  (remove_root) || status=1
  rm -f "$log"
  if [ -n "$failure" ]; then
    echo "$me: $failure" >&2
    status=1
  fi
  exit $status
}
trap finish EXIT
trap 'failure="interrupted"; exit 130' INT TERM HUP

# step LIMIT NAME COMMAND...: runs COMMAND with LIMIT seconds, its output
# shown and kept; on failure records one line with NAME, the status and the
# first line of the output that reads as an error (or the last line).
step() {
  local limit=$1 name=$2 status=0 started=$SECONDS
  shift 2
  echo "== $name"
  timeout -k 30 "$limit" "$@" </dev/null 9>&- 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ]; then
    echo "== $name: passed in $((SECONDS - started)) s"
    return 0
  fi
  local why
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    why="did not finish within $limit s"
  else
    # CMake gives its message on the lines after "CMake Error at ... (message):".
    why=$(grep -m 1 -A 2 -E 'CMake Error|CPack Error|[Ee]rror:|^E: |is not available|[Uu]nable to|[Nn]ot found|FAILED' "$log" |
      awk 'NR == 1 { line = $0; if ($0 !~ /\(message\):$/) exit; next } /^  / { line = line " " $0; next } { exit }
           END { print line }')
    [ -n "$why" ] || why=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1 || true)
    why="failed with status $status: $(tr -s '[:space:]' ' ' <<<"$why" | sed 's/ $//' | cut -c 1-300)"
  fi
  failure="$name $why"
  exit 1
}

mkdir -p "$root"
started=$SECONDS
step 900 "debootstrap --variant=minbase bookworm" \
  debootstrap --variant=minbase bookworm "$root" "$FRESH_MIRROR"
echo "$FRESH_SOURCES" >"$root/etc/apt/sources.list"
[ -z "$FRESH_NETWORK" ] || echo "$FRESH_NETWORK" >"$root/etc/apt/apt.conf.d/90network"

# The clone is made from here, so that the root needs no git of its own.
step 300 "git clone of $FRESH_COMMIT" git clone -q --no-hardlinks --no-checkout "$project" "$root$clone"
step 60 "git checkout $FRESH_COMMIT" git -C "$root$clone" checkout -q --detach "$FRESH_COMMIT"

mount -t proc proc "$root/proc"
for mount in sys dev; do
  mount --rbind "/$mount" "$root/$mount"
  mount --make-rslave "$root/$mount"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

# The README's commands: the lines of its first indented block, without
# their comments.
mapfile -t commands < <(awk '/^    / { found = 1; sub(/^ +/, ""); sub(/ *#.*/, ""); print; next }
                              found { exit }' "$root$clone/README.md")
[ ${#commands[@]} -gt 0 ] || { failure="README.md gives no command in its first block"; exit 1; }
[ $# -eq 0 ] || commands+=("$*")

# A clean environment: no DISPLAY, TMPDIR or other variable of the caller.
for command in "${commands[@]}"; do
  step 3600 "$command" chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "cd $clone && $command"
done
size=$(du -sxm "$root" | cut -f 1)
echo "$me: all passed in $((SECONDS - started)) s; the root took $size MB"
