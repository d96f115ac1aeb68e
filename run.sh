#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. With a display it
# hands over to the program. With none it runs the program on a virtual X
# server for a few seconds, saves a screenshot of its window, prints the
# caption and ends it with Escape.
#
# Without a display every step has a limit. The waits for the program are
# measured in its own processor time, so that a busy machine does not count
# against it: the window must appear before the program has used 60 s, the
# first frame-rate caption before it has used 120 s more, and after Escape
# it must end before it has used 30 s; a program that uses no processor
# time for 30 s is stuck, and ten times each figure on the clock is the
# last resort. The screenshot must be taken within 60 s. When a step fails,
# run.sh prints one line saying what happened ("run.sh: FAILED: ..."),
# ends the program and the virtual X server, and exits with status 1.
set -euo pipefail
fail() {
  echo "run.sh: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR
cd "$(dirname "$0")" || fail "cannot enter the project's folder"

scripts/install-deps.sh run || fail "the packages it needs could not be installed"
# Only the program is built; the tests and benchmarks that test.sh and
# bench.sh configure in the same folder are left as they are.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release || fail "cmake could not configure build/"
cmake --build build -j "$(nproc)" --target lorenz-flight || fail "lorenz-flight did not build"

if [ -n "${DISPLAY:-}" ] && timeout 10 xdpyinfo >/dev/null 2>&1; then
  exec build/lorenz-flight "$@"
fi

echo "No display: running on a virtual X server."
source scripts/xvfb.sh
source scripts/program_window.sh
trap 'end_program; stop_xvfb' EXIT
trap 'exit 130' INT TERM HUP
start_xvfb || fail "the virtual X server did not start"

PROGRAM=build/lorenz-flight
start_program
find_window 60
wait_first_statistics 120
# A few seconds of frames, so that the screenshot shows more than the first.
settle=$(deadline_in 3)
while before "$settle"; do
  expect_running "while it was running"
  sleep 0.1
done
caption=$(caption)
shot="$PWD/build/lorenz-flight.png"
timeout 60 import -window "$WINDOW" "$shot" || fail "the screenshot was not taken within 60 s"
escape_and_wait 30
echo "Caption: $caption"
echo "Screenshot: $shot"
echo "run.sh: passed: the window showed its frame rates and ended on Escape"
