#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests (a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build), starts a
# virtual X server, runs every test through CTest and stops the server.
# Exits non-zero on any failure, or when a build runs no test at all.
# Arguments go to CTest in both builds, for example -R e2e_long_run to run
# one test.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh test

jobs=$(nproc)
# Tests are asked for explicitly: configuration stops with one line if a
# test library is missing, instead of quietly building none.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLORENZ_BUILD_TESTS=ON -DLORENZ_BUILD_BENCH=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORENZ_SANITIZE=ON -DLORENZ_BUILD_TESTS=ON -DLORENZ_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"

source scripts/xvfb.sh
trap stop_xvfb EXIT
trap 'exit 130' INT TERM HUP
start_xvfb

# Mesa's software rasteriser, whatever the machine has.
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A test with no time limit of its own gets one: nothing may hang the run.
ctest_args=(--no-tests=error --output-on-failure --timeout 300 -j "$jobs" "$@")
status=0
echo "== tests, normal build"
ctest --test-dir build "${ctest_args[@]}" || status=1
echo "== tests, sanitizer build"
ctest --test-dir build-asan "${ctest_args[@]}" || status=1
exit $status
