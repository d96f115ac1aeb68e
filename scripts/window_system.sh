# shellcheck shell=bash
# Sourced by scripts/program_window.sh: every step that talks to the window
# system, so that the end-to-end scripts are written once for both. X11
# (Xvfb, or any X server) is reached with xdotool, xwininfo, ImageMagick's
# import and the project's send_close_request; Wayland (a sway compositor,
# see scripts/sway.sh) with swaymsg, jq, wtype and grim.
#
# The side is chosen at every call from the environment: Wayland when
# WAYLAND_DISPLAY is set and DISPLAY is not, X11 otherwise. run.sh sources
# this before its virtual X server sets DISPLAY, so the choice cannot be
# made once when sourced.
#
# A window is a handle that only these functions read: an X window id, or
# a sway container id. Every call has a time limit.

window_system() {
    if [ -z "${DISPLAY:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
        echo wayland
    else
        echo x11
    fi
}

# One request to the window system; one that does not answer within 10 s
# counts as failed.
ws_call() {
    timeout 10 "$@"
}

# The commands a side needs, for a check before a test starts.
ws_tools() {
    case "$(window_system)" in
    wayland) echo swaymsg jq wtype grim ;;
    *) echo xdotool xwininfo ;;
    esac
}

# ---- the Wayland side's requests to sway ----

# The sway container of the program with process id $1, or nothing.
sway_container_of() {
    ws_call swaymsg -t get_tree 2>/dev/null |
        jq -r --argjson pid "$1" 'first(.. | objects | select(.pid? == $pid and .type? != "workspace") | .id) // empty' 2>/dev/null
}

# Field $2 (a jq path such as .name) of container $1.
sway_field() {
    ws_call swaymsg -t get_tree 2>/dev/null |
        jq -r --argjson id "$1" "first(.. | objects | select(.id? == \$id) | $2) // empty" 2>/dev/null
}

# Runs a sway command on container $1; true when sway says it succeeded.
sway_command() {
    local window=$1
    shift
    ws_call swaymsg "[con_id=$window] $*" 2>/dev/null | jq -e 'all(.[]; .success)' >/dev/null 2>&1
}

# The virtual keyboard that lives as long as a test script. Each wtype is a
# keyboard of its own, and the compositor hands a window the keymap of the
# keyboard used last: once a short-lived one has come and gone there is
# none, and SDL2 2.26 then crashes (in xkb_state_update_mask) when its
# window gets the keyboard focus. A keyboard left over from earlier
# programs does not help once others have come and gone; one started
# just before the program does, and with it SDL binds the keyboard at once,
# so the first key is not lost. Its own bound is an hour.
WS_KEYBOARD_PID=
# Background wtype processes that hold keys down until ws_keys_up.
WS_HELD_PIDS=()
# Longest time a key may be held: a test ends the hold far earlier.
WS_HOLD_BOUND_MS=600000

# True while process $1, a child of this shell, runs: one that has ended
# but is not yet waited for still answers kill -0.
ws_alive() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

ws_stop_pid() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Count of keyboards the compositor knows.
sway_keyboards() {
    ws_call swaymsg -t get_inputs 2>/dev/null | jq '[.[] | select(.type == "keyboard")] | length' 2>/dev/null || echo 0
}

# ws_keyboard_added COUNT PID: waits (up to 10 s) until the compositor knows
# more than COUNT keyboards, the one that wtype PID made; false when it
# ended first or the time ran out.
ws_keyboard_added() {
    local limit=$((SECONDS + 10))
    until [ "$(sway_keyboards)" -gt "$1" ]; do
        [ $SECONDS -lt $limit ] && ws_alive "$2" || return 1
        sleep 0.05
    done
}

# ---- the layer ----

# Before a program starts: input from an earlier script released, and on
# Wayland a fresh virtual keyboard that the compositor has taken up.
ws_setup() {
    case "$(window_system)" in
    wayland)
        ws_release_input
        [ -n "$WS_KEYBOARD_PID" ] && ws_stop_pid "$WS_KEYBOARD_PID"
        local before
        before=$(sway_keyboards)
        timeout 3610 wtype -s 3600000 &
        WS_KEYBOARD_PID=$!
        ws_keyboard_added "$before" "$WS_KEYBOARD_PID" ||
            fail "the virtual keyboard did not appear in the compositor"
        ;;
    *) ws_release_input "$@" ;;
    esac
}

ws_teardown() {
    ws_release_input "$@"
    if [ -n "$WS_KEYBOARD_PID" ]; then
        ws_stop_pid "$WS_KEYBOARD_PID"
        WS_KEYBOARD_PID=
    fi
}

# Prints the window of the program with process id $1, if it has one yet. A
# window with the program's captions that names no process is taken too.
ws_find_window() {
    local pid=$1 candidate owner
    case "$(window_system)" in
    wayland) sway_container_of "$pid" ;;
    *)
        for candidate in $(ws_call xdotool search --name "$WINDOW_NAMES" 2>/dev/null); do
            owner=$(ws_call xdotool getwindowpid "$candidate" 2>/dev/null || true)
            if [ -z "$owner" ] || [ "$owner" = "$pid" ]; then
                echo "$candidate"
                return 0
            fi
        done
        ;;
    esac
}

# The window's caption, tabs kept; nothing when it cannot be read.
ws_caption() {
    case "$(window_system)" in
    wayland) sway_field "$1" .name ;;
    *) ws_call xdotool getwindowname "$1" 2>/dev/null || true ;;
    esac
}

# Keys go to the window that has the input focus; one SDL 1.2
# implementation does not take it by itself.
ws_focus() {
    case "$(window_system)" in
    wayland) sway_command "$1" focus || true ;;
    *)
        ws_call xdotool windowfocus --sync "$1" >/dev/null 2>&1 ||
            ws_call xdotool windowfocus "$1" >/dev/null 2>&1 || true
        ;;
    esac
}

# A tap (press and release) of key $1, by its X key name.
ws_key_tap() {
    case "$(window_system)" in
    wayland) ws_call wtype -k "$1" ;;
    *) ws_call xdotool key "$1" ;;
    esac
}

# Presses the keys and keeps them down until ws_keys_up. On Wayland a
# wtype in the background holds them (bounded) and ending it releases them;
# the keys are down once the compositor has taken up its virtual keyboard,
# which it makes to press them, and a wtype that cannot reach the
# compositor ends without one.
ws_keys_down() {
    case "$(window_system)" in
    wayland)
        local args=() key before
        for key in "$@"; do args+=(-P "$key"); done
        args+=(-s "$WS_HOLD_BOUND_MS")
        for key in "$@"; do args+=(-p "$key"); done
        before=$(sway_keyboards)
        timeout $((WS_HOLD_BOUND_MS / 1000 + 10)) wtype "${args[@]}" &
        WS_HELD_PIDS+=($!)
        ws_keyboard_added "$before" "${WS_HELD_PIDS[-1]}"
        ;;
    *) ws_call xdotool keydown "$@" ;;
    esac
}

# The end-to-end scripts name the keys to release; the Wayland side, and
# ws_release_input there, release every held key at once.
# shellcheck disable=SC2120
ws_keys_up() {
    case "$(window_system)" in
    wayland)
        local pid
        for pid in "${WS_HELD_PIDS[@]}"; do ws_stop_pid "$pid"; done
        WS_HELD_PIDS=()
        ;;
    *) ws_call xdotool keyup "$@" ;;
    esac
}

# Releases every key in $@ and the left button: a key left down (say by a
# script killed on its time limit) would reach the next program.
ws_release_input() {
    case "$(window_system)" in
    wayland) ws_keys_up ;;
    *)
        [ -n "${DISPLAY:-}" ] || return 0
        [ $# -gt 0 ] && ws_call xdotool keyup "$@" >/dev/null 2>&1
        ws_call xdotool mouseup 1 >/dev/null 2>&1 || true
        ;;
    esac
}

# Asks for the window's inner size $2 x $3.
ws_resize() {
    case "$(window_system)" in
    wayland) sway_command "$1" resize set "$2" "$3" ;;
    *) ws_call xdotool windowsize "$1" "$2" "$3" ;;
    esac
}

# Prints the window's inner size as "WIDTH HEIGHT".
ws_size() {
    case "$(window_system)" in
    wayland) sway_field "$1" '"\(.rect.width) \(.rect.height)"' ;;
    *) ws_call xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }' ;;
    esac
}

# True while the window exists.
ws_window_exists() {
    case "$(window_system)" in
    wayland) [ -n "$(sway_field "$1" .id)" ] ;;
    *) ws_call xwininfo -id "$1" >/dev/null 2>&1 ;;
    esac
}

# Asks the window to close as the window manager's close button does. On
# X11 that is the WM_DELETE_WINDOW message that the program $2 sends (not
# `xdotool windowclose`, which destroys the window); sway sends the
# toplevel's close event itself.
ws_close_request() {
    case "$(window_system)" in
    wayland) sway_command "$1" kill ;;
    *) "$2" "$1" ;;
    esac
}

# True when ws_screenshot can work here.
ws_can_screenshot() {
    case "$(window_system)" in
    wayland) command -v grim >/dev/null ;;
    *) command -v import >/dev/null ;;
    esac
}

# Sets WS_NO_DISPLAY_ENV to the environment settings (as env takes them)
# under which the program finds no display of this side's kind. With no
# display at all, sdl12-compat falls back to an offscreen GL context and
# runs with no window; asking for this side's video driver makes it fail
# as a user without a display would see. Without XDG_RUNTIME_DIR a Wayland
# client cannot fall back on the default socket (wayland-0) there.
ws_no_display_env() {
    # The caller reads it.
    # shellcheck disable=SC2034
    case "$(window_system)" in
    wayland) WS_NO_DISPLAY_ENV=(-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR SDL_VIDEODRIVER=wayland) ;;
    *) WS_NO_DISPLAY_ENV=(-u DISPLAY SDL_VIDEODRIVER=x11) ;;
    esac
}

# Saves the window's pixels to the PNG file $2.
ws_screenshot() {
    case "$(window_system)" in
    wayland)
        local geometry
        geometry=$(sway_field "$1" '"\(.rect.x),\(.rect.y) \(.rect.width)x\(.rect.height)"')
        [ -n "$geometry" ] && ws_call grim -g "$geometry" "$2"
        ;;
    *) ws_call import -window "$1" "$2" ;;
    esac
}

# True when the pointer functions below reach the program. On Wayland they
# do not: sway's headless output has no pointer device, so its seat offers
# the program no pointer at all, and its `seat - cursor` commands move only
# sway's own cursor (no pointer event reaches SDL, and a press outside the
# window takes the focus away). There they fail.
ws_has_pointer() {
    [ "$(window_system)" != wayland ]
}

# Moves the pointer to ($2, $3) inside the window.
ws_mouse_move() {
    ws_has_pointer && ws_call xdotool mousemove --window "$1" "$2" "$3"
}

ws_mouse_down() {
    ws_has_pointer && ws_call xdotool mousedown 1
}

ws_mouse_up() {
    ws_has_pointer && ws_call xdotool mouseup 1
}
