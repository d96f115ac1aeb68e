#!/usr/bin/env bash
# Resizes in a row, down to 1 x 1 and up to 2000 x 1500: after each one the
# program goes on drawing at the new size, and at the end it still draws
# and quits normally.
# Usage: resize.sh PROGRAM
set -uo pipefail
PROGRAM=$1
source "$(dirname "$0")/lib.sh"
e2e_setup

window_size() {
    ws_size "$WINDOW" | tr ' ' x
}

# Mean brightness of the window's picture, 0 to 1.
brightness() {
    convert "$1" -colorspace Gray -format '%[fx:mean]' info:
}

start_program
find_window 30
wait_first_statistics 90

sizes=("400 250" "1 1" "2000 1500" "1 1" "3 2" "1500 1" "1 900" "2000 1500" "160 100")
for size in "${sizes[@]}"; do
    read -r width height <<<"$size"
    ws_resize "$WINDOW" "$width" "$height" || fail "the resize to $width x $height failed"
    limit=$(deadline_in 30)
    until [ "$(window_size)" = "${width}x${height}" ]; do
        before "$limit" || fail "the window is $(window_size), not ${width}x${height}"
        sleep 0.05
    done
    # Two refreshes: the frame under way when the resize came may end the
    # first; the second needs a frame drawn after it.
    wait_refreshes 2 60
    check_caption "$(caption)"
done
note "survived ${#sizes[@]} resizes, now $(window_size), caption: $(caption)"

# Still drawing at the last size: a fresh mode starts black, and the start
# pose looks into the cloud, so a drawn frame is bright.
if ws_can_screenshot; then
    ws_screenshot "$WINDOW" "$WORK/shot.png" || fail "the screenshot failed"
    [ "$(identify -format '%wx%h' "$WORK/shot.png")" = "160x100" ] || fail "screenshot is not 160x100"
    light=$(brightness "$WORK/shot.png")
    awk -v b="$light" 'BEGIN { exit !(b > 0.1) }' || fail "the window is black after the resizes (mean $light)"
    note "picture after the resizes: mean brightness $light"
fi

quit_with_escape
[ -s "$WORK/out" ] && fail "the resizes printed to standard output"
note "PASS"
