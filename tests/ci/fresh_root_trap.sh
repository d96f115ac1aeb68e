#!/usr/bin/env bash
# The fresh root's clean-up when an unmount fails: scripts/check-fresh-machine.sh
# runs from a throwaway clone with a stand-in debootstrap (an empty root
# with the folders the mounts need) and a stand-in umount that refuses every
# unmount but a lazy one, as for a mount still in use. Its step fails (the
# empty root has no shell), and the run must still print its table, its
# closing line and the line saying which unmount failed, exit non-zero, and
# leave no root and no mount behind.
# Needs root and what scripts/check-fresh-machine.sh needs (it installs
# that when missing).
set -euo pipefail
cd "$(dirname "$0")/../.." || exit 1
project=$PWD
me=fresh_root_trap.sh

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

[ "$(id -u)" -eq 0 ] || fail "the check mounts and unmounts, which needs root"
work=$project/build-fresh-trap
clone=$work/clone
root=$clone/build-fresh/root
rm -rf --one-file-system "$work"
mkdir -p "$work/bin" "$work/own-root"
git clone -q --no-hardlinks "$project" "$clone" || fail "git clone of $project failed"
git -C "$clone" checkout -q --detach "$(git -C "$project" rev-parse HEAD)" || fail "git checkout failed"

real_umount=$(command -v umount) || fail "no umount on this machine"
cat >"$work/bin/debootstrap" <<'STAND_IN'
#!/bin/sh
# debootstrap --variant=minbase SUITE ROOT MIRROR: the folders the run uses.
mkdir -p "$3/proc" "$3/sys" "$3/dev" "$3/etc/apt/apt.conf.d" "$3/root"
STAND_IN
cat >"$work/bin/umount" <<STAND_IN
#!/bin/sh
case " \$* " in *" -l "*) exec $real_umount "\$@" ;; esac
echo "umount: \$*: target is busy." >&2
exit 32
STAND_IN
chmod +x "$work/bin/debootstrap" "$work/bin/umount"

# The run makes its namespace's mounts private from the root folder down,
# which must be a mount point for that. In a chroot, the CI's fresh root
# among them, it is not: there the run gets a namespace of its own whose
# root folder is a recursive bind of this one (the chroot's mounts are
# private already, so the bind goes nowhere else).
runner=()
if ! mountpoint -q /; then
  cat >"$work/in-own-root" <<'STAND_IN'
#!/bin/sh
# in-own-root FOLDER COMMAND...: COMMAND, in this folder, with FOLDER (a
# recursive bind of /) as its root folder.
set -e
mount --rbind / "$1"
mount --make-rprivate "$1"
folder=$1
shift
exec chroot "$folder" /usr/bin/env -C "$PWD" "$@"
STAND_IN
  chmod +x "$work/in-own-root"
  runner=(unshare --mount --propagation unchanged -- "$work/in-own-root" "$work/own-root")
fi

status=0
"${runner[@]}" env PATH="$work/bin:$PATH" timeout -k 10 240 "$clone/scripts/check-fresh-machine.sh" "30 ./run.sh" \
  >"$work/run.log" 2>&1 </dev/null || status=$?
[ "$status" -ne 0 ] || fail "the run passed, though its step and an unmount failed"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  fail "the run did not end within 240 s"
fi
grep -q "^check-fresh-machine.sh: umount -R $root/proc failed" "$work/run.log" ||
  fail "no line says that the unmount of $root/proc failed; the run's last line: $(tail -n 1 "$work/run.log")"
grep -qE '^\./run\.sh +FAILED ' "$work/run.log" || fail "the table has no failed row for ./run.sh"
grep -qE '^3 passed, 1 failed$' "$work/run.log" ||
  fail "no closing line '3 passed, 1 failed' (the root's three steps and ./run.sh); the run's last line: $(tail -n 1 "$work/run.log")"
left=$(findmnt -rn -o TARGET | awk -v r="$root" '$0 == r || index($0, r "/") == 1')
[ -z "$left" ] || fail "still mounted: $left"
[ ! -e "$root" ] || fail "the root $root is left behind"
rm -rf --one-file-system "$work"
echo "$me: passed: with every unmount refused, the run reported its failed step and the unmount, and removed its root"
