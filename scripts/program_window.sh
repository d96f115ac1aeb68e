# Sourced by run.sh, the end-to-end tests and the package check: start the
# program, find its window, read its caption, and end it with Escape. Every
# wait is a bounded poll on something the program shows (its window, its
# caption, its exit), and every call into the X server has a time limit, so
# nothing here can wait for ever.
#
# The caller sets PROGRAM (a path, or a name on the PATH) and may set
# PROGRAM_STDOUT and PROGRAM_STDERR, both or neither (files for the
# program's streams; by default it writes to the caller's). A failed step calls fail with one line
# saying what happened; the default prints it and exits 1, and the EXIT trap
# of the caller ends the program (end_program).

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

# One request to the X server; a server that does not answer within 10 s
# counts as a failed request.
x_call() {
    timeout 10 "$@"
}

# Starts the program in the background. Arguments are settings for its
# environment as env takes them (NAME=VALUE, -u NAME); the array
# PROGRAM_ENV, if the caller sets it, adds more.
PROGRAM_ENV=()
start_program() {
    if [ -n "${PROGRAM_STDOUT:-}" ]; then
        env "$@" "${PROGRAM_ENV[@]}" "$PROGRAM" >"$PROGRAM_STDOUT" 2>"$PROGRAM_STDERR" &
    else
        env "$@" "${PROGRAM_ENV[@]}" "$PROGRAM" &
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

# Sets WINDOW to the program's window, waiting up to $1 seconds. A window
# with the program's captions that names another process (a leftover of an
# earlier run) is passed over; one that names no process is taken.
find_window() {
    local limit candidate owner
    limit=$(deadline_in "$1")
    WINDOW=
    while before "$limit"; do
        expect_running "before its window appeared"
        for candidate in $(x_call xdotool search --name "$WINDOW_NAMES" 2>/dev/null); do
            owner=$(x_call xdotool getwindowpid "$candidate" 2>/dev/null || true)
            if [ -z "$owner" ] || [ "$owner" = "$PROGRAM_PID" ]; then
                WINDOW=$candidate
                return 0
            fi
        done
        sleep 0.05
    done
    fail "the program did not open its window within $1 s"
}

caption() {
    x_call xdotool getwindowname "$WINDOW" 2>/dev/null || true
}

# Waits up to $1 seconds for the first frame-rate caption.
wait_first_statistics() {
    local limit
    limit=$(deadline_in "$1")
    while before "$limit"; do
        expect_running "before its first frame was measured"
        case "$(caption)" in "Program info"*) return 0 ;; esac
        sleep 0.05
    done
    fail "no frame-rate caption within $1 s"
}

# Keys go to the window that has the input focus; one SDL 1.2
# implementation does not take it by itself.
focus_window() {
    x_call xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1 ||
        x_call xdotool windowfocus "$WINDOW" >/dev/null 2>&1 || true
}

# Waits up to $1 seconds for the program to end and sets EXIT_STATUS; $2
# says after what, for the line of a program that does not end.
wait_exit() {
    local limit
    limit=$(deadline_in "$1")
    while program_running && before "$limit"; do
        sleep 0.05
    done
    program_running && fail "the program did not end within $1 s${2:+ of $2}"
    EXIT_STATUS=0
    wait "$PROGRAM_PID" 2>/dev/null || EXIT_STATUS=$?
    PROGRAM_PID=
}

# Ends the program as a user does, with a tap of Escape, waits up to $1
# seconds (default 60) for it to end and checks that it leaves with status
# 0.
escape_and_wait() {
    local limit=${1:-60}
    focus_window
    x_call xdotool key Escape || fail "the Escape key could not be sent"
    wait_exit "$limit" Escape
    [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after Escape"
}
