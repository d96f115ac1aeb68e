# shellcheck shell=bash
# Sourced by run.sh, the end-to-end tests and the package check: start the
# program, find its window, read its caption, and end it with Escape. Every
# wait is a bounded poll on something the program shows (its window, its
# caption, its exit), and every call into the window system has a time
# limit, so nothing here can wait for ever. The window system (X11 or
# Wayland) is reached through scripts/window_system.sh; how the program is
# started is decided here, in start_program.
#
# A wait for the program is bounded by the program's own work, not by the
# clock (see start_work_bound): a frame from the start pose, inside the
# cloud where near sprites are hundreds of pixels wide, costs about a
# second of processor time on an idle machine and on a busy one alike,
# but beside other busy processes it arrives many times later. A limit on
# the clock would blame the program for the machine.
#
# The caller sets PROGRAM (a path, or a name on the PATH) and may set
# PROGRAM_STDOUT and PROGRAM_STDERR, both or neither (files for the
# program's streams; by default it writes to the caller's). A failed step calls fail with one line
# saying what happened; the default prints it and exits 1, and the EXIT trap
# of the caller ends the program (end_program).

source "$(dirname "${BASH_SOURCE[0]}")/window_system.sh"

PROGRAM_PID=
WINDOW=
EXIT_STATUS=

# The window's captions: the start caption, then the frame-rate statistics.
WINDOW_NAMES='SDL window|Program info'

if ! declare -F fail >/dev/null; then
    fail() {
        echo "$*" >&2
        exit 1
    }
fi

# Seconds since the epoch with fractions, for deadlines.
now() {
    date +%s.%N
}

# True while the deadline (an absolute time from now()) lies ahead.
before() {
    awk -v d="$1" -v t="$(now)" 'BEGIN { exit !(t < d) }'
}

deadline_in() {
    awk -v s="$1" -v t="$(now)" 'BEGIN { printf "%.3f", t + s }'
}

# A program that uses no processor time at all for this long is stuck
# (blocked), not slow: even on a crowded machine the scheduler gives every
# runnable process a share within a few seconds.
STUCK_SECONDS=30
CPU_TICKS_PER_SECOND=$(getconf CLK_TCK)

# The bound is checked at every poll, so it starts no processes: they would
# take processor time from the program that is being waited for.

# Sets NOW_US to the microseconds since the epoch.
read_now_us() {
    NOW_US=${EPOCHREALTIME/[.,]/}
}

# Sets PROGRAM_CPU_TICKS to the processor time the program has used so far,
# all its threads, in clock ticks; 0 once it is gone. PROGRAM_PID must be
# the program itself, not a wrapper that started it.
read_program_cpu_ticks() {
    local stat fields
    PROGRAM_CPU_TICKS=0
    { read -r stat <"/proc/$PROGRAM_PID/stat"; } 2>/dev/null || return 0
    # After "pid (name) " come the state, ..., utime and stime as the 12th
    # and 13th fields.
    read -r -a fields <<<"${stat##*) }"
    PROGRAM_CPU_TICKS=$((fields[11] + fields[12]))
}

# Starts the bound of a wait: $1 whole seconds of the program's processor
# time from now. within_work_bound then tells whether the program is still
# within it; a wait that gives up says why with WORK_BOUND_REASON.
start_work_bound() {
    WORK_BOUND_SECONDS=$1
    read_program_cpu_ticks
    read_now_us
    WORK_BOUND_TICKS=$((PROGRAM_CPU_TICKS + $1 * CPU_TICKS_PER_SECOND))
    WORK_SEEN_TICKS=$PROGRAM_CPU_TICKS
    WORK_SEEN_US=$NOW_US
    # A last resort on the clock, for a program that is neither stuck nor
    # working (a trickle of processor time): ten times the budget.
    WORK_BOUND_WALL_US=$((NOW_US + 10 * $1 * 1000000))
    WORK_BOUND_REASON=
}

# True while the program has used less processor time than the bound set by
# start_work_bound, has used some within the last STUCK_SECONDS, and the
# last resort on the clock has not passed. Otherwise false, with
# WORK_BOUND_REASON set to the end of a sentence that says which.
within_work_bound() {
    read_program_cpu_ticks
    read_now_us
    if [ "$PROGRAM_CPU_TICKS" -ne "$WORK_SEEN_TICKS" ]; then
        WORK_SEEN_TICKS=$PROGRAM_CPU_TICKS
        WORK_SEEN_US=$NOW_US
    elif [ $((NOW_US - WORK_SEEN_US)) -ge $((STUCK_SECONDS * 1000000)) ]; then
        WORK_BOUND_REASON="while the program used no processor time for $STUCK_SECONDS s (stuck)"
        return 1
    fi
    if [ "$PROGRAM_CPU_TICKS" -ge "$WORK_BOUND_TICKS" ]; then
        WORK_BOUND_REASON="while the program used $WORK_BOUND_SECONDS s of processor time"
        return 1
    fi
    if [ "$NOW_US" -ge "$WORK_BOUND_WALL_US" ]; then
        WORK_BOUND_REASON="in $((10 * WORK_BOUND_SECONDS)) s"
        return 1
    fi
}

# Starts the program in the background. Arguments are settings for its
# environment as env takes them (NAME=VALUE, -u NAME); the array
# PROGRAM_ENV, if the caller sets it, adds more. The array PROGRAM_RUNNER,
# if the caller sets it, is a command put in front (to start the program as
# another user, say); it must replace itself with the program (exec), so
# that PROGRAM_PID is the program.
#
# A Windows program (a PROGRAM ending in .exe) runs under wine, through
# scripts/wine-run.sh, in the wine prefix PROGRAM_WINE_PREFIX, finding its
# DLLs in the folder PROGRAM_WINE_DLLS. wine-run.sh ends in exec, and the
# process that wine starts is the Windows program itself: PROGRAM_PID is
# the program there too, its window names that process, and /proc gives its
# processor time.
PROGRAM_ENV=()
PROGRAM_RUNNER=()
PROGRAM_WINE_RUN="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh"
program_is_windows() {
    case "$PROGRAM" in *.exe | *.EXE) return 0 ;; esac
    return 1
}
start_program() {
    local command=("$PROGRAM")
    if program_is_windows; then
        [ -n "${PROGRAM_WINE_PREFIX:-}" ] || fail "no wine prefix (PROGRAM_WINE_PREFIX) for the Windows program $PROGRAM"
        command=("$PROGRAM_WINE_RUN" "$PROGRAM_WINE_PREFIX" "${PROGRAM_WINE_DLLS:-}" "$PROGRAM")
    fi
    if [ -n "${PROGRAM_STDOUT:-}" ]; then
        "${PROGRAM_RUNNER[@]}" env "$@" "${PROGRAM_ENV[@]}" "${command[@]}" >"$PROGRAM_STDOUT" 2>"$PROGRAM_STDERR" &
    else
        "${PROGRAM_RUNNER[@]}" env "$@" "${PROGRAM_ENV[@]}" "${command[@]}" &
    fi
    PROGRAM_PID=$!
}

program_running() {
    [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null
}

# Fails, with the program's exit status, when the program has ended.
expect_running() {
    program_running && return 0
    local status=0
    wait "$PROGRAM_PID" 2>/dev/null || status=$?
    PROGRAM_PID=
    fail "the program ended $1 (exit status $status)"
}

# Ends the program if it still runs. SDL turns a termination signal into a
# quit event, which a hung program never reads, so it is killed outright.
end_program() {
    if program_running; then
        kill -KILL "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || true
    fi
    PROGRAM_PID=
}

# Sets WINDOW to the program's window, waiting while the program uses up to
# $1 seconds of processor time. A window with the program's captions that
# names another process (a leftover of an earlier run) is passed over.
find_window() {
    start_work_bound "$1"
    WINDOW=
    while within_work_bound; do
        expect_running "before its window appeared"
        WINDOW=$(ws_find_window "$PROGRAM_PID")
        [ -n "$WINDOW" ] && return 0
        sleep 0.05
    done
    fail "no window appeared $WORK_BOUND_REASON"
}

caption() {
    ws_caption "$WINDOW"
}

# Waits for the first frame-rate caption, while the program uses up to $1
# seconds of processor time.
wait_first_statistics() {
    start_work_bound "$1"
    while within_work_bound; do
        expect_running "before its first frame was measured"
        case "$(caption)" in "Program info"*) return 0 ;; esac
        sleep 0.05
    done
    fail "no frame-rate caption came $WORK_BOUND_REASON"
}

focus_window() {
    ws_focus "$WINDOW"
}

# Waits for the program to end, while it uses up to $1 seconds of processor
# time (it first finishes the frame under way), and sets EXIT_STATUS; $2
# says after what, for the line of a program that does not end.
wait_exit() {
    start_work_bound "$1"
    while program_running && within_work_bound; do
        sleep 0.05
    done
    program_running && fail "the program did not end${2:+ after $2} $WORK_BOUND_REASON"
    EXIT_STATUS=0
    wait "$PROGRAM_PID" 2>/dev/null || EXIT_STATUS=$?
    PROGRAM_PID=
}

# Ends the program as a user does, with a tap of Escape, waits while it
# uses up to $1 seconds (default 60) of processor time for it to end, and
# checks that it leaves with status 0.
escape_and_wait() {
    local limit=${1:-60}
    focus_window
    ws_key_tap Escape || fail "the Escape key could not be sent"
    wait_exit "$limit" Escape
    [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after Escape"
}
