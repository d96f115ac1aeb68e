# shellcheck shell=bash
# Shared by the end-to-end scripts: the program's streams in a work
# folder, input released between scripts, caption refreshes and the
# caption's format. Starting the program, finding its window and ending it
# are shared with run.sh (scripts/program_window.sh). Sourced, not run.
#
# Every wait is a bounded poll on something the program shows (its window,
# its caption, its output, its exit): frames take from milliseconds to
# seconds on a software rasteriser, so fixed sleeps would be either slow or
# flaky.
#
# The caller sets PROGRAM (the binary) before calling e2e_setup.

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=

# Every key a script may hold down, released at the start and at the end
# of each script: a key left down in the window system (say by a script
# killed on its timeout) would reach the next program.
E2E_KEYS=(Escape c a s d f space Return Up Down Left Right End Next KP_Add KP_Subtract)

# A script may set FAIL_HINT to a line that fail prints after its own, such
# as how to replay the run.
FAIL_HINT=
fail() {
    echo "FAIL: $*" >&2
    [ -n "$FAIL_HINT" ] && echo "$FAIL_HINT" >&2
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
    ws_release_input "${E2E_KEYS[@]}"
}

source "$E2E_DIR/../../scripts/program_window.sh"

e2e_cleanup() {
    ws_teardown "${E2E_KEYS[@]}"
    end_program
    [ -n "$WORK" ] && rm -rf "$WORK"
}

# Under AddressSanitizer the GL driver is loaded with the program and so
# never unloaded: SDL would unload it at shut-down, before the leak check at
# exit, and the blocks the driver still holds would then be reported with
# frames in no module, which no suppression can name. Loaded this way, every
# frame of the driver's stack keeps its module's name, and the suppression
# list sets those modules aside by name. The sanitizer's runtime must come
# first among the preloaded libraries.
keep_gl_driver_loaded() {
    local runtime mesa driver
    runtime=$(ldd "$PROGRAM" 2>/dev/null | awk '$1 ~ /^libasan\.so/ { print $3; exit }')
    [ -n "$runtime" ] || return 0
    mesa=$(ldconfig -p | awk '$1 == "libGLX_mesa.so.0" { print $NF; exit }')
    driver="$(dirname "${mesa:-/usr/lib/x}")/dri/swrast_dri.so"
    [ -e "$driver" ] || { echo "FAIL: no GL driver at $driver to keep loaded" >&2; exit 1; }
    PROGRAM_ENV+=("LD_PRELOAD=$runtime $driver")
}

e2e_setup() {
    [ -x "${PROGRAM:-}" ] || { echo "FAIL: no program at '${PROGRAM:-}'" >&2; exit 1; }
    for tool in $(ws_tools); do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
    done
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-e2e.XXXXXX")
    PROGRAM_STDOUT=$WORK/out
    PROGRAM_STDERR=$WORK/err
    trap e2e_cleanup EXIT
    keep_gl_driver_loaded
    ws_setup "${E2E_KEYS[@]}"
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

# Shrinks the window so that frames are cheap, and waits until a frame at
# the new size has been measured.
shrink_window() {
    ws_resize "$WINDOW" "${1:-200}" "${2:-125}" || fail "the resize to ${1:-200} x ${2:-125} failed"
    wait_refreshes 2 60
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

# Copies the program's standard output to $WORK/text with "\n" line ends,
# for comparisons written once for every platform. A Windows program ends
# each line with "\r\n", its platform's line end: there every line must end
# so, the last one included, and loses its "\r"; a line that does not fails.
# Under wine the host's GL driver writes to the same stream with the host's
# "\n": the lines matching the extended regular expression $1, if given, are
# the driver's and may end so.
read_output() {
    if ! program_is_windows; then
        cp "$WORK/out" "$WORK/text"
        return 0
    fi
    if [ -s "$WORK/out" ] && [ "$(tail -c 1 "$WORK/out" | od -An -c | tr -d ' ')" != '\n' ]; then
        fail "standard output does not end with a line end"
    fi
    awk -v host="${1:-}" '
        /\r$/ { sub(/\r$/, ""); print; next }
        host != "" && $0 ~ host { print; next }
        { printf "line %d does not end in \\r\\n: \"%s\"\n", NR, $0; bad = 1; exit }
        END { exit bad }' "$WORK/out" >"$WORK/text" 2>&1 || fail "$(tail -n 1 "$WORK/text")"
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
    escape_and_wait 60
    check_quiet_stderr
}
