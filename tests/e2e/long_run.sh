#!/usr/bin/env bash
# A long run under random input: held keys of every control, steering with
# the left button (where the window system offers a pointer), pose dumps, and resizes from 1 x 1 to 2000 x 1500. It
# must end normally on Escape with every dumped pose finite and no
# sanitizer report, and with "memory" its resident memory must stay flat
# after the first minute. With "sanitizer" the memory is printed but not
# judged: the sanitizer's allocator keeps freed blocks in its quarantine
# (up to 256 MB) and does not hand them back, so there resident memory does
# not show what the program holds.
#   LONG_RUN_SECONDS  length of the random phase (default 180)
#   LONG_RUN_SEED     seed of the input sequence (default 8128); the seed is
#                     printed, and a failing run prints the command that
#                     replays its input
# Usage: long_run.sh PROGRAM memory|sanitizer
set -uo pipefail
PROGRAM=$1
judge_memory=true
[ "${2:-memory}" = sanitizer ] && judge_memory=false
source "$(dirname "$0")/lib.sh"
e2e_setup

seconds=${LONG_RUN_SECONDS:-180}
seed=${LONG_RUN_SEED:-8128}
RANDOM=$seed
note "long run: $seconds s of random input, seed $seed"
# The same input again (its timing follows the machine's speed):
FAIL_HINT="To replay this input: LONG_RUN_SEED=$seed LONG_RUN_SECONDS=$seconds ./test.sh -R e2e_long_run"

# Memory is compared at one window size, so that the size of the window's
# buffers does not count as growth.
reference_width=320
reference_height=200
# Allowed growth between the end of the first minute and the end.
growth_tolerance_kb=$((96 * 1024))
growth_tolerance_percent=25

resizes=0
events=0

rss_kb() {
    awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status"
}

resize_to() {
    ws_resize "$WINDOW" "$1" "$2" || fail "the resize to $1 x $2 failed"
    resizes=$((resizes + 1))
    events=$((events + 1))
}

# Brings the program to the reference size with no input held, waits until
# frames run at that size, and sets SETTLED_RSS to its resident memory.
settle() {
    release_input
    resize_to $reference_width $reference_height
    wait_refreshes 3 120
    SETTLED_RSS=$(rss_kb)
}

random_between() {
    echo $(($1 + RANDOM % ($2 - $1 + 1)))
}

hold_seconds() {
    awk -v n="$(random_between 5 120)" 'BEGIN { printf "%.2f", n / 100 }'
}

# Keys of the controls, by X key name: arrows, the roll keys, thrust,
# brake, the flow ride and the pose dump.
control_keys=(Up Down Left Right End Next d f KP_Add KP_Subtract a s space Return c)

press_keys() {
    local count keys=()
    count=$(random_between 1 3)
    for _ in $(seq 1 "$count"); do
        keys+=("${control_keys[RANDOM % ${#control_keys[@]}]}")
    done
    focus_window
    ws_keys_down "${keys[@]}" || fail "the keys ${keys[*]} could not be pressed"
    sleep "$(hold_seconds)"
    ws_keys_up "${keys[@]}"
    events=$((events + 2 * count))
}

steer_with_mouse() {
    local width height moves
    read -r width height < <(ws_size "$WINDOW")
    [ -n "$width" ] && [ "$width" -gt 0 ] && [ "$height" -gt 0 ] || fail "the window's size could not be read"
    ws_mouse_move "$WINDOW" $((RANDOM % width)) $((RANDOM % height))
    ws_mouse_down
    moves=$(random_between 1 6)
    for _ in $(seq 1 "$moves"); do
        sleep 0.1
        ws_mouse_move "$WINDOW" $((RANDOM % width)) $((RANDOM % height))
    done
    ws_mouse_up
    events=$((events + moves + 3))
}

random_resize() {
    case $((RANDOM % 5)) in
    0) resize_to 1 1 ;;
    1) resize_to 2000 1500 ;;
    2) resize_to "$(random_between 1 40)" "$(random_between 1 40)" ;;
    *) resize_to "$(random_between 1 1200)" "$(random_between 1 900)" ;;
    esac
    # Let a frame or two run at that size (bounded: the largest sizes are
    # slow); the next resize may then come while frames are under way.
    local current limit
    current=$(caption)
    limit=$(deadline_in 10)
    while [ "$(caption)" = "$current" ] && before "$limit"; do
        program_running || fail "the program ended after a resize"
        sleep 0.05
    done
}

start_program
find_window 30
wait_first_statistics 120
settle
rss_start=$SETTLED_RSS
note "resident memory at start: $rss_start kB"

started=$(now)
first_minute_over=false
rss_reference=
stop=$(deadline_in "$seconds")
while before "$stop"; do
    program_running || fail "the program ended under random input (seed $seed)"
    case $((RANDOM % 10)) in
    0 | 1 | 2 | 3 | 4) press_keys ;;
    5 | 6)
        # Where the window system offers no pointer (see ws_has_pointer),
        # keys instead.
        if ws_has_pointer; then steer_with_mouse; else press_keys; fi
        ;;
    7 | 8) random_resize ;;
    9)
        focus_window
        ws_key_tap c
        events=$((events + 1))
        ;;
    esac
    if ! $first_minute_over && ! before "$(awk -v s="$started" 'BEGIN { printf "%.3f", s + 60 }')"; then
        first_minute_over=true
        settle
        rss_reference=$SETTLED_RSS
        note "resident memory after the first minute: $rss_reference kB"
    fi
done
program_running || fail "the program ended under random input (seed $seed)"
settle
rss_end=$SETTLED_RSS
[ -n "$rss_reference" ] || rss_reference=$rss_start
last_caption=$(caption)
check_caption "$last_caption"

focus_window
ws_key_tap Escape
events=$((events + 1))
wait_exit 120
if [ "$EXIT_STATUS" -ne 0 ]; then
    fail "exit status $EXIT_STATUS after Escape (seed $seed)"
fi
if grep -qE 'Sanitizer|runtime error' "$WORK/err"; then
    fail "sanitizer report (seed $seed)"
fi
check_quiet_stderr

read_output
# Every dump is four lines; the numbers are finite, and the orientation has
# unit length (each frame renormalises it; six digits give 1e-5 or so).
awk '
    function fail(why) { printf "line %d: %s: \"%s\"\n", NR, why, $0; bad = 1; exit }
    function numbers(count,    body, parts, n, i) {
        body = $0
        if (substr(body, 1, 1) != "[" || substr(body, length(body), 1) != "]") fail("not in brackets")
        n = split(substr(body, 2, length(body) - 2), parts, ",\t")
        if (n != count) fail("not " count " numbers")
        for (i = 1; i <= n; ++i) {
            if (parts[i] !~ /^-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?$/) fail("not a finite number")
            value[i] = parts[i] + 0
        }
    }
    {
        phase = (NR - 1) % 4
        if (phase == 0 && $0 != "vector:") fail("expected vector:")
        if (phase == 1) numbers(3)
        if (phase == 2 && $0 != "quaternion:") fail("expected quaternion:")
        if (phase == 3) {
            numbers(4)
            length2 = value[1] ^ 2 + value[2] ^ 2 + value[3] ^ 2 + value[4] ^ 2
            if (length2 < 0.9999 || length2 > 1.0001) fail("orientation not of unit length")
        }
    }
    END { if (!bad && NR % 4 != 0) { print "the last dump is cut short"; bad = 1 } exit bad }
' "$WORK/text" >"$WORK/dump-check" || fail "pose dump: $(cat "$WORK/dump-check")"
dumps=$(($(wc -l <"$WORK/out") / 4))

limit_kb=$(awk -v r="$rss_reference" -v k="$growth_tolerance_kb" -v p="$growth_tolerance_percent" \
    'BEGIN { a = r * p / 100; printf "%d", r + (a > k ? a : k) }')
note "survived $resizes resizes and $events input events in $seconds s (seed $seed); $dumps finite dumps"
note "resident memory: $rss_start kB at start, $rss_reference kB after the first minute, $rss_end kB at the end (limit $limit_kb kB)"
note "last caption: $last_caption"
if $judge_memory; then
    [ "$rss_end" -le "$limit_kb" ] || fail "resident memory grew from $rss_reference kB to $rss_end kB (seed $seed)"
else
    note "resident memory not judged under the sanitizer's allocator"
fi
note "PASS"
