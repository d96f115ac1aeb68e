# Shared by the end-to-end scripts: start the program, find its window,
# read its caption, inject input, wait for it to end. Sourced, not run.
#
# Every wait is a bounded poll on something the program shows (its window,
# its caption, its output, its exit): frames take from milliseconds to
# seconds on a software rasteriser, so fixed sleeps would be either slow or
# flaky.
#
# The bound of a wait for the program is its own work, not the clock (see
# start_work_bound): a frame of the start pose's 255-pixel sprites over a
# window of 255 x 255 pixels or more costs about 2 s of processor time on an
# idle machine and on a busy one alike, but beside other busy processes it
# arrives many times later. A limit on the clock would blame the program for
# the machine.
#
# The caller sets PROGRAM (the binary) before calling e2e_setup.

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROGRAM_PID=
WINDOW=
WORK=

# Every key a script may hold down, released at the start and at the end
# of each script: a key left down in the X server (say by a script killed
# on its timeout) would reach the next program.
E2E_KEYS=(Escape c a s d f space Return Up Down Left Right End Next KP_Add KP_Subtract)

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$WORK" ]; then
        for stream in out err; do
            if [ -s "$WORK/$stream" ]; then
                echo "--- program std$stream (last 20 lines):" >&2
                tail -n 20 "$WORK/$stream" >&2
            fi
        done
    fi
    exit 1
}

note() {
    echo "$*"
}

release_input() {
    xdotool keyup "${E2E_KEYS[@]}" >/dev/null 2>&1 || true
    xdotool mouseup 1 >/dev/null 2>&1 || true
}

e2e_cleanup() {
    release_input
    if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
        # SDL turns a termination signal into a quit event, which a hung
        # program never reads.
        kill -KILL "$PROGRAM_PID" 2>/dev/null || true
        wait "$PROGRAM_PID" 2>/dev/null || true
    fi
    [ -n "$WORK" ] && rm -rf "$WORK"
}

e2e_setup() {
    [ -x "${PROGRAM:-}" ] || { echo "FAIL: no program at '${PROGRAM:-}'" >&2; exit 1; }
    for tool in xdotool xwininfo; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
    done
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    if [ -n "${DISPLAY:-}" ]; then
        release_input
    fi
}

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
E2E_STUCK_SECONDS=30
CPU_TICKS_PER_SECOND=$(getconf CLK_TCK)

# The bound is checked at every poll, so it starts no processes: they would
# take processor time from the program that is being waited for.

# Sets NOW_US to the microseconds since the epoch.
read_now_us() {
    NOW_US=${EPOCHREALTIME/[.,]/}
}

# Sets PROGRAM_CPU_TICKS to the processor time the program has used so far,
# all its threads, in clock ticks; 0 once it is gone.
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
# start_work_bound, has used some within the last E2E_STUCK_SECONDS, and the
# last resort on the clock has not passed. Otherwise false, with
# WORK_BOUND_REASON set to the end of a sentence that says which.
within_work_bound() {
    read_program_cpu_ticks
    read_now_us
    if [ "$PROGRAM_CPU_TICKS" -ne "$WORK_SEEN_TICKS" ]; then
        WORK_SEEN_TICKS=$PROGRAM_CPU_TICKS
        WORK_SEEN_US=$NOW_US
    elif [ $((NOW_US - WORK_SEEN_US)) -ge $((E2E_STUCK_SECONDS * 1000000)) ]; then
        WORK_BOUND_REASON="while the program used no processor time for $E2E_STUCK_SECONDS s (stuck)"
        return 1
    fi
    if [ "$PROGRAM_CPU_TICKS" -ge "$WORK_BOUND_TICKS" ]; then
        WORK_BOUND_REASON="while the program used $WORK_BOUND_SECONDS s of processor time"
        return 1
    fi
    if [ "$NOW_US" -ge "$WORK_BOUND_WALL_US" ]; then
        WORK_BOUND_REASON="for $((10 * WORK_BOUND_SECONDS)) s"
        return 1
    fi
}

# Starts the program in the background with its streams captured in
# $WORK/out and $WORK/err. Extra arguments are NAME=VALUE settings for its
# environment.
start_program() {
    env "$@" "$PROGRAM" >"$WORK/out" 2>"$WORK/err" &
    PROGRAM_PID=$!
}

program_running() {
    kill -0 "$PROGRAM_PID" 2>/dev/null
}

# Sets WINDOW to the program's window, waiting while the program uses up to
# $1 seconds of processor time. A window with the program's captions that
# names another process (a leftover of an earlier run) is passed over; one
# that names no process is taken.
find_window() {
    local candidate owner
    start_work_bound "${1:-30}"
    WINDOW=
    while within_work_bound; do
        program_running || fail "the program ended before its window appeared"
        for candidate in $(xdotool search --name 'SDL window|Program info' 2>/dev/null); do
            owner=$(xdotool getwindowpid "$candidate" 2>/dev/null || true)
            if [ -z "$owner" ] || [ "$owner" = "$PROGRAM_PID" ]; then
                WINDOW=$candidate
                return 0
            fi
        done
        sleep 0.05
    done
    fail "no window appeared $WORK_BOUND_REASON"
}

caption() {
    xdotool getwindowname "$WINDOW" 2>/dev/null || true
}

# Waits for a caption other than $1 and prints it, while the program uses
# up to $2 seconds of processor time.
wait_caption_change() {
    local old=$1 current
    start_work_bound "$2"
    while within_work_bound; do
        program_running || fail "the program ended while its caption was awaited"
        current=$(caption)
        if [ -n "$current" ] && [ "$current" != "$old" ]; then
            printf '%s\n' "$current"
            return 0
        fi
        sleep 0.05
    done
    fail "the caption stayed '$old' $WORK_BOUND_REASON"
}

# Waits for $1 caption refreshes (each one needs at least one more frame),
# each within $2 seconds of the program's processor time.
wait_refreshes() {
    local count=$1 each=$2 current
    current=$(caption)
    for _ in $(seq 1 "$count"); do
        current=$(wait_caption_change "$current" "$each") || exit 1
    done
}

# Waits for the first frame-rate caption, while the program uses up to $1
# seconds of processor time.
wait_first_statistics() {
    local current
    start_work_bound "$1"
    while within_work_bound; do
        program_running || fail "the program ended before its first frame was measured"
        current=$(caption)
        case "$current" in "Program info"*) return 0 ;; esac
        sleep 0.05
    done
    fail "no frame-rate caption came $WORK_BOUND_REASON"
}

# Keys go to the window that has the input focus; one SDL 1.2
# implementation does not take it by itself.
focus_window() {
    timeout 10 xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1 ||
        xdotool windowfocus "$WINDOW" >/dev/null 2>&1 || true
}

# Shrinks the window so that frames are cheap, and waits until a frame at
# the new size has been measured.
shrink_window() {
    xdotool windowsize "$WINDOW" "${1:-200}" "${2:-125}" || fail "xdotool windowsize ${1:-200} ${2:-125} failed"
    wait_refreshes 2 60
}

# Waits for the program to end, while it uses up to $1 seconds of
# processor time (it first finishes the frame under way), and sets
# EXIT_STATUS.
wait_exit() {
    start_work_bound "$1"
    while program_running && within_work_bound; do
        sleep 0.05
    done
    program_running && fail "the program has not ended $WORK_BOUND_REASON"
    EXIT_STATUS=0
    wait "$PROGRAM_PID" || EXIT_STATUS=$?
    PROGRAM_PID=
    forgive_unloaded_driver_leaks
}

# The GL driver that Mesa loads for the context is unloaded again when SDL
# shuts down, before the leak check at exit. Now and then the check finds a
# few blocks of the driver's own, reachable only from SDL's suppressed
# leftovers, and cannot name the unloaded module, so the suppression list
# cannot match them. A report made only of such leaks (every frame but the
# allocator's in an unknown module; the program's own code is never
# unloaded) changes the exit status to 1: it is set aside here and the
# status taken as 0. Any other report stays.
forgive_unloaded_driver_leaks() {
    [ "$EXIT_STATUS" -eq 1 ] && [ -s "$WORK/err" ] || return 0
    awk '
        /^$/ || /^=+$/ { next }
        /^==[0-9]+==ERROR: LeakSanitizer: detected memory leaks$/ { found = 1; next }
        /^(Direct|Indirect) leak of [0-9]+ byte\(s\) in [0-9]+ object\(s\) allocated from:$/ { next }
        /^ +#0 0x[0-9a-f]+ in __interceptor_/ { next }
        /^ +#[1-9][0-9]* 0x[0-9a-f]+ +\(<unknown module>\)$/ { next }
        /^SUMMARY: AddressSanitizer: [0-9]+ byte\(s\) leaked in [0-9]+ allocation\(s\)\.$/ { next }
        { other = 1 }
        END { exit !(found && !other) }' "$WORK/err" || return 0
    mv "$WORK/err" "$WORK/unloaded-driver-leaks"
    : >"$WORK/err"
    EXIT_STATUS=0
    note "(set aside: a leak report of $(grep -c ' leak of ' "$WORK/unloaded-driver-leaks") blocks in an unloaded module, the GL driver)"
}

# One number as the caption writes it: general notation with at most four
# significant digits, or what the stream writes for a non-finite rate.
CAPTION_NUMBER='(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?|-?inf|-?nan)'
CAPTION_PATTERN="^Program info : average fps=${CAPTION_NUMBER}"$'\t'"; maximal fps=${CAPTION_NUMBER}"$'\t'"; minimal fps=${CAPTION_NUMBER};\$"

# Checks $1 against the caption format; sets CAPTION_AVERAGE,
# CAPTION_MAXIMAL and CAPTION_MINIMAL.
check_caption() {
    local text=$1
    [[ $text =~ $CAPTION_PATTERN ]] || fail "caption not in the frame-rate format: '$(printf '%s' "$text" | cat -A)'"
    CAPTION_AVERAGE=${BASH_REMATCH[1]}
    CAPTION_MAXIMAL=${BASH_REMATCH[4]}
    CAPTION_MINIMAL=${BASH_REMATCH[7]}
    local number digits
    for number in "$CAPTION_AVERAGE" "$CAPTION_MAXIMAL" "$CAPTION_MINIMAL"; do
        case "$number" in *inf | *nan) continue ;; esac
        # Significant digits: the mantissa without sign, point and leading
        # zeros.
        digits=${number%%e*}
        digits=${digits#-}
        digits=${digits//./}
        digits=$(printf '%s' "$digits" | sed 's/^0*//')
        [ ${#digits} -le 4 ] || fail "caption number '$number' has more than four significant digits"
        case "$number" in
        *.*0 | *.*0e*) fail "caption number '$number' keeps a trailing zero" ;;
        esac
    done
}

# Fails unless the program wrote nothing to standard error.
check_quiet_stderr() {
    if [ -s "$WORK/err" ]; then
        fail "standard error is not empty"
    fi
}

# Ends the program as a user does, with a tap of Escape, and checks that it
# leaves with status 0 and nothing on standard error.
quit_with_escape() {
    focus_window
    xdotool key Escape
    wait_exit 60
    [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS after Escape"
    check_quiet_stderr
}
