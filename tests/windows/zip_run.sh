#!/usr/bin/env bash
# The Windows zip as a user meets it: unpacked into a fresh folder, run from
# there in a fresh wine prefix on the caller's virtual X server (DISPLAY),
# with nothing on WINEPATH, so that the program finds SDL.dll beside itself.
# 'c' held prints the start pose, which must arrive on standard output with
# Windows' line ends (see as_user.sh); Escape ends the program with
# status 0.
# Usage: zip_run.sh ZIP WORK-FOLDER (the folder is emptied first).
set -uo pipefail
zip=$(realpath -m "$1")
work=$(realpath -m "$2") # wine wants an absolute prefix
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine.sh"
source "$here/../../scripts/program_window.sh"
source "$here/as_user.sh"

[ -n "${DISPLAY:-}" ] || fail "zip_run.sh needs the virtual X server's DISPLAY"
rm -rf "$work"
mkdir -p "$work/app"
timeout 60 unzip -q "$zip" -d "$work/app" || fail "$zip could not be unpacked"
app=$(dirname "$(find "$work/app" -name lorenz-flight.exe | head -n 1)")
[ -f "$app/lorenz-flight.exe" ] || fail "$zip holds no lorenz-flight.exe"
for file in SDL.dll README.txt LICENSE.txt SDL-LICENSE.txt MINGW-W64-RUNTIME-NOTICE.txt GCC-RUNTIME-NOTICE.txt; do
  [ -s "$app/$file" ] || fail "$zip holds no $file"
done

user_wine_prefix "$work/prefix"

# From its own folder, as a double click starts it.
check_start_pose "$app/lorenz-flight.exe" "$app" "$work/run"
echo "The program from the zip ran in a fresh wine prefix, printed the start pose and ended with Escape (status 0)."
