#!/usr/bin/env bash
# Makes the README's two pictures from the real program, driven as a user
# drives it, on a virtual X server with Mesa's software rasteriser:
#
#   docs/start-pose.png    the window a few seconds after the start
#   docs/from-outside.png  after the flight the README describes: 's' held
#                          until the pose dump ('c', held too) shows the
#                          camera about 900 units from the origin, then
#                          Space held until it has stopped
#
# Every wait is bounded by the program's own processor time, as in run.sh;
# a step that fails prints one line and the script exits with status 1.
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER] (docs/ by default)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")

scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target lorenz-flight

source scripts/xvfb.sh
source scripts/program_window.sh
fail() {
  echo "screenshots.sh: $*" >&2
  exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-screenshots.XXXXXX")
keys=(s c space Escape)
trap 'ws_release_input "${keys[@]}"; end_program; stop_xvfb; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
unset DISPLAY WAYLAND_DISPLAY
start_xvfb
export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$out"

PROGRAM=build/lorenz-flight
PROGRAM_STDOUT=$work/out
PROGRAM_STDERR=$work/err
start_program
find_window 60
wait_first_statistics 120

# frames N LIMIT: waits for N more caption refreshes (each one at least one
# more frame), each within LIMIT seconds of the program's processor time.
frames() {
  local current next
  current=$(caption)
  for _ in $(seq 1 "$1"); do
    start_work_bound "$2"
    while next=$(caption) && [ "$next" = "$current" ]; do
      expect_running "while its frames were awaited"
      within_work_bound || fail "no new frame came $WORK_BOUND_REASON"
      sleep 0.05
    done
    current=$next
  done
}

shoot() {
  ws_screenshot "$WINDOW" "$work/shot.png" || fail "the screenshot $1 was not taken"
  # Without the time stamps ImageMagick writes, the same picture is the
  # same file.
  convert "$work/shot.png" -strip "$out/$1" || fail "the screenshot $1 could not be written"
  echo "Screenshot: $out/$1"
}

frames 10 60
shoot start-pose.png

# fly_until CONDITION LIMIT: keeps the held keys flying the camera until
# the awk CONDITION holds for the positions of the last two pose dumps on
# standard output (x, y, z the last, px, py, pz the one before), within
# LIMIT seconds of the program's processor time. A dump's second line is
# "[x,<tab>y,<tab>z]".
fly_until() {
  start_work_bound "$2"
  until awk '/^vector:$/ { if ((getline line) > 0 && line ~ /^\[/) { gsub(/[][,]/, " ", line); p = c; c = line } }
             END { if (p == "") exit 1; split(c, a); split(p, b)
                   x = a[1]; y = a[2]; z = a[3]; px = b[1]; py = b[2]; pz = b[3]
                   exit !('"$1"') }' "$work/out"; do
    expect_running "during the flight"
    within_work_bound || fail "the flight did not reach $1 $WORK_BOUND_REASON"
    sleep 0.1
  done
  awk '/^vector:$/ { getline line; c = line } END { print "Camera at " c }' "$work/out"
}

focus_window
ws_keys_down s c || fail "the keys s and c could not be pressed"
fly_until "sqrt(x * x + y * y + z * z) >= 900" 600
ws_keys_up s || fail "the key s could not be released"
ws_keys_down space || fail "the Space key could not be pressed"
# The brake stops the camera outright; from then on every dump is the same.
fly_until "x == px && y == py && z == pz" 600
ws_keys_up space c || fail "the keys Space and c could not be released"
frames 10 60
shoot from-outside.png

escape_and_wait 30
