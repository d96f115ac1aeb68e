#!/usr/bin/env bash
# 'c' held prints the camera pose once per frame, four whole lines each
# time; with no other input the camera stays at its start pose, so every
# dump is that pose. Releasing the key stops the dumps.
# Usage: pose_dump.sh PROGRAM
set -uo pipefail
PROGRAM=$1
source "$(dirname "$0")/lib.sh"
e2e_setup

# The start pose as the stream operators write it on standard output: six
# significant digits, members separated by a comma and a tab.
expected_dump=$(printf 'vector:\n[1,\t1,\t1]\nquaternion:\n[0.297366,\t0.25144,\t0.208243,\t0.89721]')

dump_lines() {
    wc -l <"$WORK/out" | tr -d ' '
}

start_program
find_window 30
wait_first_statistics 90
shrink_window 160 100
[ "$(dump_lines)" -eq 0 ] || fail "output before 'c' was pressed"

focus_window
held_since=$(now)
ws_keys_down c || fail "the c key could not be pressed"
start_work_bound 60
while [ "$(dump_lines)" -lt 4 ]; do
    within_work_bound || fail "no pose dump after pressing 'c' $WORK_BOUND_REASON"
    program_running || fail "the program ended while 'c' was held"
    sleep 0.05
done
# Each refresh seen while the key is down needs at least one more frame,
# and so one more dump.
refreshes=4
fastest=0
current=$(caption)
for _ in $(seq 1 $refreshes); do
    current=$(wait_caption_change "$current" 60) || exit 1
    check_caption "$current"
    fastest=$(awk -v a="$fastest" -v b="$CAPTION_MAXIMAL" 'BEGIN { print (b > a ? b : a) }')
done
ws_keys_up c
held_seconds=$(awk -v s="$held_since" -v t="$(now)" 'BEGIN { print t - s }')

# The release reaches the program before its next frame; after one more
# refresh no frame can still see the key down.
wait_refreshes 1 60
lines_after_release=$(dump_lines)
wait_refreshes 2 60
[ "$(dump_lines)" -eq "$lines_after_release" ] ||
    fail "dumps went on after 'c' was released ($lines_after_release, then $(dump_lines) lines)"

[ $((lines_after_release % 4)) -eq 0 ] || fail "$lines_after_release lines are not whole four-line dumps"
dumps=$((lines_after_release / 4))
read_output
awk -v expected="$expected_dump" '
    BEGIN { n = split(expected, want, "\n") }
    { if ($0 != want[(NR - 1) % n + 1]) { printf "line %d is \"%s\", expected \"%s\"\n", NR, $0, want[(NR - 1) % n + 1]; bad = 1; exit } }
    END { exit bad }' "$WORK/text" >"$WORK/mismatch" || fail "$(cat "$WORK/mismatch")"

[ $dumps -ge $refreshes ] || fail "$dumps dumps for at least $refreshes frames with 'c' held"
# At most one dump a frame: no more frames can have run than the fastest
# rate seen allows over the time held (generously rounded up).
most=$(awk -v r="$fastest" -v t="$held_seconds" 'BEGIN { printf "%d", r * t * 1.5 + 5 }')
[ $dumps -le "$most" ] || fail "$dumps dumps in $held_seconds s at no more than $fastest frames a second"
note "$dumps whole dumps of the start pose in $held_seconds s with 'c' held (at most $most frames)"

quit_with_escape
note "PASS"
