#!/usr/bin/env bash
# The README's promise on a fresh machine, and the CI's runner: makes a
# minimal Debian 12 (debootstrap --variant=minbase) in build-fresh/root,
# brings the current commit in with git clone, and runs there, as root with
# a clean environment, the steps it is given, one after another; with none
# given, the README's two commands exactly as the README gives them
# (./run.sh first, with no apt-get update before: the commands must do all
# the set-up themselves). Removes the root at the end.
#
# A step is one argument, "LIMIT COMMAND": COMMAND runs in the clone in the
# root, with LIMIT seconds on the clock (.ci/run gives the CI's list). Every
# step runs, whether or not one before it failed; only when the root itself
# could not be made are the steps reported as not run, with the reason.
# Each step prints one line: its name, its verdict, its time, and the last
# line its command printed under its own name ("run.sh: ...",
# "check-windows.sh: FAILED: ..."), which is its verdict or its first error.
# The run ends with a table of every step and the line "N passed, N failed",
# and fails when a step failed or did not run.
#
# The root gets the archive and the suites this machine's apt uses and its
# proxy and validity settings, nothing else of its configuration. Everything
# runs in a private mount and process namespace: a run killed at any point
# leaves no mount and no process behind, and the next run clears the root
# it left; what a step leaves running is ended before the next one starts.
# CI=true in the caller's environment reaches the steps (warnings then fail
# every build); nothing else of it does.
#
# Needs root, debootstrap (installed when missing) and git. Uncommitted
# changes are not part of the check: it tests the commit.
#
# Usage: scripts/check-fresh-machine.sh ["LIMIT COMMAND"...]
#        scripts/check-fresh-machine.sh --readme-commands   (prints the README's commands)
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1
project=$PWD

# The README's commands: the lines of its first indented block, without
# their comments.
readme_commands() {
  awk '/^    / { found = 1; sub(/^ +/, ""); sub(/ *#.*/, ""); print; next }
       found { exit }' "$1/README.md"
}
if [ "${1:-}" = --readme-commands ]; then
  readme_commands "$project"
  exit
fi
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
  # are left out, as their keys would be. The $(...) fields are apt's own.
  # shellcheck disable=SC2016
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
# The steps to run in the root: the arguments, or (set once the root is
# there) the README's commands.
steps=("$@")
# Set by the steps that make the root when one fails: the steps that run in
# the root then do not run.
no_root=
# One line per step for the table, and the counts.
rows=()
passed=0
failed=0
not_run=0
reported=false
# How many of the steps in the root have been run (or reported as not run).
next_step=0
failure=
run_started=$SECONDS

# The table of every step and the closing line; steps that were never
# reached (the run was interrupted) are listed as not run.
report() {
  $reported && return 0
  reported=true
  local step_line
  for step_line in "${steps[@]:next_step}"; do
    record "${step_line#* }" "not run" 0 "${failure:-the run ended before it}"
    not_run=$((not_run + 1))
  done
  echo
  echo "$me: $((SECONDS - run_started)) s in all, commit ${FRESH_COMMIT:0:12}"
  printf '%-40s %-8s %7s  %s\n' step verdict time "verdict line"
  printf '%s\n' "${rows[@]}"
  if [ "$not_run" -gt 0 ]; then
    echo "$passed passed, $failed failed ($not_run not run)"
  else
    echo "$passed passed, $failed failed"
  fi
}

finish() {
  local status=$? mount
  # Nothing here may end the trap early: the root is removed and the
  # failure line printed whatever an unmount does.
  set +e
  report
  [ "$failed" -eq 0 ] && [ "$not_run" -eq 0 ] || status=1
  end_leftovers
  for mount in proc sys dev; do
    mountpoint -q "$root/$mount" 2>/dev/null || continue
    if ! umount -R "$root/$mount"; then
      # A mount still in use is detached from the tree at once and goes
      # when its last user does; the root below it can then be removed.
      umount -R -l "$root/$mount"
      echo "$me: umount -R $root/$mount failed; detached it lazily instead" >&2
      status=1
    fi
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

# Ends every process of the namespace but this one (its first): what a step
# left running (a server, a wine process) must not reach the next step.
# Only the root's /proc, mounted in this namespace, lists them.
end_leftovers() {
  local entry pid
  [ -r "$root/proc/1/stat" ] || return 0
  for entry in "$root"/proc/[0-9]*; do
    pid=${entry##*/}
    [ "$pid" -ne 1 ] && [ "$pid" -ne "$BASHPID" ] && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}

# record NAME VERDICT SECONDS DETAIL: a row of the table.
record() {
  rows+=("$(printf '%-40s %-8s %5d s  %s' "$1" "$2" "$3" "$4")")
}

# step LIMIT NAME VERDICT_PREFIX COMMAND...: runs COMMAND with LIMIT
# seconds, its output shown and kept, prints one line with NAME, the
# verdict, the time and the command's own last line that starts with
# VERDICT_PREFIX (the last line of all when that is empty or there is no
# such line), and adds the row to the table. Returns COMMAND's status.
step() {
  local limit=$1 name=$2 prefix=$3 status=0 started=$SECONDS why=
  shift 3
  echo "== $name"
  timeout -k 30 "$limit" "$@" </dev/null 9>&- 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
  local seconds=$((SECONDS - started))
  [ -z "$prefix" ] || why=$(grep -a "^$prefix" "$log" | tail -n 1 || true)
  if [ -z "$why" ] && [ "$status" -ne 0 ]; then
    why=$(grep -av '^[[:space:]]*$' "$log" | tail -n 1 || true)
  fi
  why=$(tr -s '[:space:]' ' ' <<<"$why" | sed 's/ $//' | cut -c 1-300)
  local verdict=passed
  if [ "$status" -ne 0 ]; then
    verdict=FAILED
    failed=$((failed + 1))
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      why="did not finish within $limit s; ${why:-no output}"
    else
      why="status $status; $why"
    fi
  else
    passed=$((passed + 1))
  fi
  record "$name" "$verdict" "$seconds" "$why"
  echo "== $name: $verdict in $seconds s${why:+: $why}"
  return "$status"
}

# root_step LIMIT NAME COMMAND...: a step that makes the root; when it
# fails, the steps in the root are not run.
root_step() {
  local limit=$1 name=$2
  shift 2
  [ -z "$no_root" ] || return 0
  step "$limit" "$name" "" "$@" || no_root="the root was not made: $name failed"
}

mkdir -p "$root"
root_step 300 "debootstrap --variant=minbase bookworm" \
  debootstrap --variant=minbase bookworm "$root" "$FRESH_MIRROR"
if [ -z "$no_root" ]; then
  echo "$FRESH_SOURCES" >"$root/etc/apt/sources.list"
  [ -z "$FRESH_NETWORK" ] || echo "$FRESH_NETWORK" >"$root/etc/apt/apt.conf.d/90network"
fi
# The clone is made from here, so that the root needs no git of its own.
root_step 60 "git clone of ${FRESH_COMMIT:0:12}" git clone -q --no-hardlinks --no-checkout "$project" "$root$clone"
root_step 30 "git checkout ${FRESH_COMMIT:0:12}" git -C "$root$clone" checkout -q --detach "$FRESH_COMMIT"

if [ -z "$no_root" ]; then
  if mount -t proc proc "$root/proc" &&
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" &&
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" &&
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"; then
    if [ ${#steps[@]} -eq 0 ]; then
      mapfile -t commands < <(readme_commands "$root$clone")
      for command in "${commands[@]}"; do
        steps+=("3600 $command")
      done
      [ ${#steps[@]} -gt 0 ] || no_root="README.md gives no command in its first block"
    fi
  else
    no_root="the root's /proc, /sys, /dev or resolv.conf could not be set up"
  fi
fi

# A clean environment: no DISPLAY, TMPDIR or other variable of the caller
# but CI.
environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
[ -z "${CI:-}" ] || environment+=("CI=$CI")
for step_line in "${steps[@]}"; do
  limit=${step_line%% *}
  command=${step_line#* }
  next_step=$((next_step + 1))
  if [ -n "$no_root" ]; then
    record "$command" "not run" 0 "$no_root"
    not_run=$((not_run + 1))
    continue
  fi
  # The verdict line starts with the name of the script the command runs.
  program=${command%% *}
  step "$limit" "$command" "${program##*/}: " chroot "$root" /usr/bin/env -i "${environment[@]}" \
    /bin/bash -c "cd $clone && $command" || true
  end_leftovers
done
size=$(du -sxm "$root" 2>/dev/null | cut -f 1 || true)
echo "$me: the root took ${size:-?} MB"
report
