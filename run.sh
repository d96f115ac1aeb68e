#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. With no display
# it runs the program on a virtual X server for a few seconds, saves a
# screenshot of its window, prints the caption and ends it with Escape.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh run
# Only the program is built; the tests and benchmarks that test.sh and
# bench.sh configure in the same folder are left as they are.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target lorenz-flight

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/lorenz-flight "$@"
fi

echo "No display: running on a virtual X server."
source scripts/xvfb.sh
trap stop_xvfb EXIT
start_xvfb

build/lorenz-flight &
program=$!

# Wait for the window, then for the first frame-rate caption: frames are
# slow on the software rasteriser.
window=
caption=
for _ in $(seq 1 300); do
  kill -0 "$program" 2>/dev/null || break
  [ -n "$window" ] || window=$(xdotool search --name 'SDL window|Program info' 2>/dev/null | head -n 1 || true)
  if [ -n "$window" ]; then
    caption=$(xdotool getwindowname "$window" 2>/dev/null || true)
    case "$caption" in "Program info"*) break ;; esac
  fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "The program did not open its window." >&2
  wait "$program" || true
  exit 1
fi
sleep 3
caption=$(xdotool getwindowname "$window")
shot="$PWD/build/lorenz-flight.png"
import -window "$window" "$shot"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
status=0
wait "$program" || status=$?
echo "Caption: $caption"
echo "Screenshot: $shot"
exit $status
