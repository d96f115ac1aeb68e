#!/usr/bin/env bash
# Builds the program and its benchmarks and runs them: where a frame's time
# goes (on a virtual X server with Mesa's software rasteriser unless a
# display is given), then the micro-benchmarks of the clock and the flow.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLORENZ_BUILD_BENCH=ON
cmake --build build -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  source scripts/xvfb.sh
  trap stop_xvfb EXIT
  start_xvfb
  export LIBGL_ALWAYS_SOFTWARE=1
fi

build/bench/frame_profile
echo
build/bench/renderer_frames
for bench in build/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo
  echo "== $(basename "$bench")"
  "$bench"
done
