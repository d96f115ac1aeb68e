#!/usr/bin/env bash
# The caption: "SDL window" until the first frame has been measured, then
# the frame-rate statistics, refreshed again and again.
# Usage: caption.sh PROGRAM
set -uo pipefail
PROGRAM=$1
source "$(dirname "$0")/lib.sh"
e2e_setup

start_program
find_window 30
first=$(caption)
[ "$first" = "SDL window" ] || fail "the first caption is '$first', not 'SDL window'"

# The first statistics come from a window of one frame that began at the
# clock's start, with the refresh time still at -1000 s: the average is
# 1/(t + 1000) for a t of more than half a second, and the maximal and
# minimal rates are both 1/t. A frame of the full-size window takes far
# longer than the polling interval, so this caption is seen before the next.
statistics=$(wait_caption_change "$first" 90) || exit 1
check_caption "$statistics"
awk -v a="$CAPTION_AVERAGE" 'BEGIN { exit !(a > 0.0009 && a < 0.0009995) }' ||
    fail "first average $CAPTION_AVERAGE is not 1/(t + 1000) for a start-up t of 0.5 s to 100 s"
[ "$CAPTION_MAXIMAL" = "$CAPTION_MINIMAL" ] ||
    fail "first caption: maximal $CAPTION_MAXIMAL and minimal $CAPTION_MINIMAL differ for a single frame"
awk -v m="$CAPTION_MAXIMAL" 'BEGIN { exit !(m > 0.001 && m < 2) }' ||
    fail "first caption: rate $CAPTION_MAXIMAL is not that of a start-up longer than half a second"

# Small frames from here on, so that refreshes come quickly.
ws_resize "$WINDOW" 160 100 || fail "the resize to 160 x 100 failed"
seen=0
current=$statistics
while [ $seen -lt 8 ]; do
    current=$(wait_caption_change "$current" 60) || exit 1
    check_caption "$current"
    # The average is frames over their summed steps, so it lies between
    # the rates of the longest and the shortest step (a little slack for
    # the four-digit rounding).
    awk -v a="$CAPTION_AVERAGE" -v hi="$CAPTION_MAXIMAL" -v lo="$CAPTION_MINIMAL" \
        'BEGIN { exit !(lo > 0 && lo <= hi && a >= lo * 0.999 && a <= hi * 1.001) }' ||
        fail "rates out of order in '$current'"
    seen=$((seen + 1))
done
note "saw $seen refreshed captions, the last: $current"

quit_with_escape
note "PASS"
