#!/usr/bin/env bash
# The Windows zip as a user meets it: unpacked into a fresh folder, run from
# there in a fresh wine prefix on the caller's virtual X server (DISPLAY),
# with nothing on WINEPATH, so that the program finds SDL.dll beside itself.
# 'c' held prints the start pose, which must arrive on standard output with
# Windows' line ends (not in a file stdout.txt, where an SDL built with its
# output redirection would put it); Escape ends the program with status 0.
# Usage: zip_run.sh ZIP WORK-FOLDER (the folder is emptied first).
set -uo pipefail
zip=$(realpath -m "$1")
work=$(realpath -m "$2") # wine wants an absolute prefix
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine.sh"
source "$here/../../scripts/program_window.sh"

[ -n "${DISPLAY:-}" ] || fail "zip_run.sh needs the virtual X server's DISPLAY"
rm -rf "$work"
mkdir -p "$work/app"
timeout 60 unzip -q "$zip" -d "$work/app" || fail "$zip could not be unpacked"
app=$(dirname "$(find "$work/app" -name lorenz-flight.exe | head -n 1)")
[ -f "$app/lorenz-flight.exe" ] || fail "$zip holds no lorenz-flight.exe"
for file in SDL.dll README.txt LICENSE.txt SDL-LICENSE.txt MINGW-W64-RUNTIME-NOTICE.txt GCC-RUNTIME-NOTICE.txt; do
  [ -s "$app/$file" ] || fail "$zip holds no $file"
done

wine_environment "$work/prefix"
unset WINEPATH
cleanup() {
  end_program
  stop_wineserver
}
trap cleanup EXIT
wine_ready || fail "the wine prefix could not be made"

# start_program runs the Windows program under wine (scripts/wine-run.sh,
# which ends in exec, so that the process is the program itself, whose
# processor time the waits read), from its own folder as a user does.
PROGRAM=$app/lorenz-flight.exe
PROGRAM_WINE_PREFIX=$WINEPREFIX
PROGRAM_WINE_DLLS=
PROGRAM_STDOUT=$work/out
PROGRAM_STDERR=$work/err

cd "$app" || fail "cannot enter $app"
start_program
cd - >/dev/null || fail "cannot leave $app"
find_window 60
wait_first_statistics 120
focus_window
ws_keys_down c || fail "the key c could not be pressed"
start_work_bound 60
while [ "$(wc -l <"$work/out")" -lt 4 ]; do
  if [ -e "$app/stdout.txt" ]; then
    ws_keys_up c
    fail "standard output went to a file stdout.txt"
  fi
  if ! within_work_bound || ! program_running; then
    ws_keys_up c
    fail "no pose on standard output after pressing 'c' $WORK_BOUND_REASON"
  fi
  sleep 0.05
done
ws_keys_up c || fail "the key c could not be released"
escape_and_wait 60
[ ! -e "$app/stdout.txt" ] && [ ! -e "$app/stderr.txt" ] || fail "the program wrote stdout.txt or stderr.txt"

# The start pose as the program writes it, each line ended by "\r\n".
expected=$(printf 'vector:\r\n[1,\t1,\t1]\r\nquaternion:\r\n[0.297366,\t0.25144,\t0.208243,\t0.89721]\r\n' | od -c)
actual=$(head -n 4 "$work/out" | od -c)
[ "$actual" = "$expected" ] || fail "the first pose on standard output is not the start pose with Windows line ends:
$actual"
echo "The program from the zip ran in a fresh wine prefix, printed the start pose and ended with Escape (status 0)."
