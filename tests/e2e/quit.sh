#!/usr/bin/env bash
# The ways out of a normal run: Escape held down, Escape only tapped, and a
# close request from the window manager (WM_DELETE_WINDOW). Each ends the
# program with status 0, prints nothing and takes the window away.
# Usage: quit.sh PROGRAM escape-held|escape-tapped|close-request [SENDER]
set -uo pipefail
PROGRAM=$1
mode=$2
source "$(dirname "$0")/lib.sh"
e2e_setup

start_program
find_window 30
wait_first_statistics 90
# A frame-rate caption means the event loop runs; one more refresh means
# it has drained events at least once since.
wait_refreshes 1 60

case "$mode" in
escape-held)
    focus_window
    xdotool keydown Escape || fail "xdotool keydown Escape failed"
    wait_exit 60
    xdotool keyup Escape
    ;;
escape-tapped)
    focus_window
    xdotool key Escape || fail "xdotool key Escape failed"
    wait_exit 60
    ;;
close-request)
    sender=$3
    "$sender" "$WINDOW" || fail "the close request could not be sent"
    wait_exit 60
    ;;
*)
    fail "unknown mode '$mode'"
    ;;
esac

[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after $mode"
check_quiet_stderr
[ -s "$WORK/out" ] && fail "a normal run printed to standard output"
xwininfo -id "$WINDOW" >/dev/null 2>&1 && fail "the window is still there after $mode"
note "PASS: $mode ends the program with status 0"
