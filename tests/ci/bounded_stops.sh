#!/usr/bin/env bash
# Waits on processes that must end, whatever the process does:
#  - stop_xvfb (scripts/xvfb.sh) returns, with the server gone, for a
#    server that ignores TERM, one that leaves on TERM and one that has
#    already ended;
#  - ws_keys_down (scripts/window_system.sh, Wayland side) says the keys
#    are held only once the compositor has taken up wtype's virtual
#    keyboard, and says they are not when wtype ends without one, however
#    long either takes; ws_keys_up ends the holder.
# Stand-ins play the server, wtype and swaymsg, so that nothing here
# depends on how busy the machine is.
# Needs jq (installed as root when missing).
set -euo pipefail
cd "$(dirname "$0")/../.." || exit 1
me=bounded_stops.sh

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

source scripts/packages.sh
ensure_packages jq >/dev/null || fail "jq is missing"
work=$(mktemp -d "${TMPDIR:-/tmp}/bounded-stops.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- stop_xvfb ----

# stop_case SERVER STATE: starts SERVER (a shell command, which creates
# the file $READY once it is set up) as the server, waits until it is set
# up and in STATE (running, or ended: reaped or not), and stops it
# with stop_xvfb, in a shell of its own with 60 s on the clock, four times
# stop_xvfb's own bound; prints whether the server is gone. The server
# writes to nowhere, so that one left running cannot hold the output, and
# whatever is left is killed after.
stop_case() {
  # The script is the inner shell's, with its own $1 and $2.
  # shellcheck disable=SC2016
  READY=$work/ready SERVER_PID_FILE=$work/server.pid timeout -k 5 60 bash -c '
    source scripts/xvfb.sh
    rm -f "$READY"
    bash -c "$1" </dev/null >/dev/null 2>&1 &
    XVFB_PID=$!
    pid=$XVFB_PID
    echo "$pid" >"$SERVER_PID_FILE"
    state() {
      local s
      s=$(cat "/proc/$pid/stat" 2>/dev/null) || { echo ended; return; }
      s=${s##*) }
      if [ "${s%% *}" = Z ]; then echo ended; else echo running; fi
    }
    tries=0
    until [ -e "$READY" ] && [ "$(state)" = "$2" ]; do
      tries=$((tries + 1))
      [ $tries -le 200 ] || { echo "the stand-in server was not set up"; exit 0; }
      sleep 0.05
    done
    stop_xvfb || true
    if kill -0 "$pid" 2>/dev/null; then echo "still there"; else echo "gone"; fi
  ' stop_case "$1" "$2" || echo "stop_xvfb did not return"
  kill -KILL "$(cat "$work/server.pid")" 2>/dev/null || true
}
# What the server does | the server | its state when stopped
stop_cases=(
  "ignores TERM|trap '' TERM; : >\"\$READY\"; exec sleep 600|running"
  "leaves on TERM|: >\"\$READY\"; exec sleep 600|running"
  "has already ended|: >\"\$READY\"; exit 0|ended"
)
for case in "${stop_cases[@]}"; do
  IFS='|' read -r name server state <<<"$case"
  got=$(stop_case "$server" "$state")
  [ "$got" = gone ] || fail "stop_xvfb, with a server that $name: $got"
done

# ---- ws_keys_down on Wayland ----

# The compositor's keyboards are the files in $work/keyboards: swaymsg
# lists one per file, and wtype adds its own once it is "taken up".
mkdir -p "$work/bin" "$work/keyboards"
cat >"$work/bin/swaymsg" <<'STAND_IN'
#!/bin/sh
[ "$1 $2" = "-t get_inputs" ] || exit 1
printf '['
sep=
for k in "$KEYBOARDS"/*; do
  [ -e "$k" ] || continue
  printf '%s{"type": "keyboard"}' "$sep"
  sep=,
done
printf ']\n'
STAND_IN
# WTYPE_PLAY: "late-hold" takes 0.5 s to make its keyboard, then holds;
# "late-fail" fails after 0.5 s without one.
cat >"$work/bin/wtype" <<'STAND_IN'
#!/bin/sh
sleep 0.5
[ "$WTYPE_PLAY" = late-hold ] || exit 1
trap 'rm -f "$KEYBOARDS/$$"; exit 0' TERM
touch "$KEYBOARDS/$$"
while :; do sleep 0.05; done
STAND_IN
chmod +x "$work/bin/swaymsg" "$work/bin/wtype"

# held_case PLAY: ws_keys_down with that wtype, in a shell of its own with
# 60 s on the clock; prints what it said and whether the keyboard was
# there when it said it, then whether ws_keys_up ended the holder.
held_case() {
  # The script is the inner shell's.
  # shellcheck disable=SC2016
  env -u DISPLAY WAYLAND_DISPLAY=wayland-stand-in KEYBOARDS="$work/keyboards" WTYPE_PLAY="$1" \
    PATH="$work/bin:$PATH" timeout -k 5 60 bash -c '
    fail() { echo "fail: $*"; exit 1; }
    source scripts/window_system.sh
    if ws_keys_down a; then
      n=$(find "$KEYBOARDS" -type f | wc -l)
      echo "held, $n keyboard(s)"
    else
      echo "not held"
    fi
    ws_keys_up
    n=$(find "$KEYBOARDS" -type f | wc -l)
    echo "released, $n keyboard(s)"
  ' || echo "ws_keys_down or ws_keys_up did not return"
}
# play | what ws_keys_down and ws_keys_up must say
held_cases=(
  "late-hold|held, 1 keyboard(s) released, 0 keyboard(s)"
  "late-fail|not held released, 0 keyboard(s)"
)
for case in "${held_cases[@]}"; do
  IFS='|' read -r play expected <<<"$case"
  got=$(held_case "$play" | paste -sd ' ')
  [ "$got" = "$expected" ] || fail "ws_keys_down with a wtype that plays $play: '$got' (expected: '$expected')"
done
echo "$me: passed: stop_xvfb ended ${#stop_cases[@]} kinds of server; ws_keys_down, ${#held_cases[@]} kinds of wtype"
