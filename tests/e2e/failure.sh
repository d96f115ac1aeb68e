#!/usr/bin/env bash
# Fatal start-up conditions: the program prints its one line on standard
# output and ends with status 2.
#   no-display           no display for the video driver of the window
#                        system under test (X11, or Wayland)
#   no-point-parameters  a GL driver without GL_ARB_point_parameters (Mesa
#                        drops it on request; it prints a warning line of
#                        its own on standard output too)
# Usage: failure.sh PROGRAM no-display|no-point-parameters
set -uo pipefail
PROGRAM=$1
mode=$2
source "$(dirname "$0")/lib.sh"
e2e_setup

driver_lines=
case "$mode" in
no-display)
    if program_is_windows; then
        # Under wine the window system is taken away as for any program:
        # no DISPLAY. (The Windows SDL knows no X11 driver to ask for.) A
        # wine prefix whose programs ran without a display keeps failing so
        # until its wineserver ends, so this case has a prefix of its own.
        PROGRAM_WINE_PREFIX=${PROGRAM_WINE_PREFIX_NO_DISPLAY:?}
        start_program -u DISPLAY
    else
        ws_no_display_env
        start_program "${WS_NO_DISPLAY_ENV[@]}"
    fi
    message="Can't set video mode! Exiting."
    ;;
no-point-parameters)
    start_program MESA_EXTENSION_OVERRIDE=-GL_ARB_point_parameters
    # Mesa's warning about the override (under wine it is the host's
    # library that writes it).
    driver_lines='^Warning: extension .* cannot be disabled$'
    message="No GL_ARB_point_parameters extension ! Exiting."
    ;;
*)
    fail "unknown mode '$mode'"
    ;;
esac
wait_exit 30
[ "$EXIT_STATUS" -eq 2 ] || fail "exit status $EXIT_STATUS, expected 2"
read_output "$driver_lines"
grep -qxF "$message" "$WORK/text" || fail "standard output lacks the line '$message'"
[ "$(grep -cxF "$message" "$WORK/text")" -eq 1 ] || fail "'$message' printed more than once"
# The program's other lines (the other fatal messages, the texture
# warning, pose dumps) must not appear.
for other in "Can't set video mode! Exiting." "Can't set video mode after resizing ! Exiting." \
    "No GL_ARB_point_parameters extension ! Exiting." "Can not get adresses of extensions!" \
    "can not load image." "vector:" "quaternion:"; do
    [ "$other" = "$message" ] && continue
    grep -qxF "$other" "$WORK/text" && fail "standard output also has '$other'"
done
if [ "$mode" = no-display ]; then
    [ "$(cat "$WORK/text")" = "$message" ] || fail "standard output has more than '$message'"
fi
note "PASS: $mode gives '$message' and status 2"
