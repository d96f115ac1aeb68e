#!/usr/bin/env bash
# The ways out of a normal run: Escape held down, Escape only tapped, and a
# close request from the window manager (WM_DELETE_WINDOW on X11, sent by
# SENDER; the toplevel's close event on Wayland). Each ends the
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
    ws_keys_down Escape || fail "the Escape key could not be pressed"
    wait_exit 60
    ws_keys_up Escape
    ;;
escape-tapped)
    focus_window
    ws_key_tap Escape || fail "the Escape key could not be sent"
    wait_exit 60
    ;;
close-request)
    ws_close_request "$WINDOW" "${3:-}" || fail "the close request could not be sent"
    wait_exit 60
    ;;
*)
    fail "unknown mode '$mode'"
    ;;
esac

[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after $mode"
check_quiet_stderr
[ -s "$WORK/out" ] && fail "a normal run printed to standard output"
ws_window_exists "$WINDOW" && fail "the window is still there after $mode"
note "PASS: $mode ends the program with status 0"
