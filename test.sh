#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests (a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build), starts a
# virtual X server, runs every test through CTest and stops the server.
# Exits non-zero on any failure, or when a build runs no test at all, and
# ends with one line: "test.sh: passed: <the counts of both builds>" or
# "test.sh: FAILED: <the first error>". Arguments go to CTest in both
# builds, for example -R e2e_long_run to run one test.
set -euo pipefail
fail() {
  echo "test.sh: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR
cd "$(dirname "$0")" || fail "cannot enter the project's folder"
root=$PWD

scripts/install-deps.sh test || fail "the packages it needs could not be installed"

jobs=$(nproc)
# Tests are asked for explicitly: configuration stops with one line if a
# test library is missing, instead of quietly building none.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLORENZ_BUILD_TESTS=ON -DLORENZ_BUILD_BENCH=ON ||
  fail "cmake could not configure build/"
cmake --build build -j "$jobs" || fail "the build in build/ failed"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORENZ_SANITIZE=ON -DLORENZ_BUILD_TESTS=ON \
  -DLORENZ_BUILD_BENCH=OFF || fail "cmake could not configure build-asan/"
cmake --build build-asan -j "$jobs" || fail "the build in build-asan/ failed"

source scripts/xvfb.sh
trap stop_xvfb EXIT
trap 'exit 130' INT TERM HUP
start_xvfb || fail "the virtual X server did not start"

# Mesa's software rasteriser, whatever the machine has.
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A test with no time limit of its own gets one: nothing may hang the run.
ctest_args=(--no-tests=error --output-on-failure --timeout 300 -j "$jobs" "$@")
passed=()
failed=()
# run_tests BUILD: runs its tests, its output shown as it comes and kept,
# and notes CTest's summary line.
run_tests() {
  local log=$1/ctest.log summary names
  echo "== tests, $1"
  if ctest --test-dir "$1" "${ctest_args[@]}" 2>&1 | tee "$log"; then
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
    passed+=("$1: ${summary:-no summary}")
  else
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
    # The names CTest lists after "The following tests FAILED:".
    names=$(sed -n -E '/^The following tests FAILED:/,$ s/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' "$log" | paste -sd ' ' || true)
    failed+=("$1: ${summary:-the tests did not finish}${names:+ (failed: $names)}")
  fi
}
run_tests build
run_tests build-asan
[ ${#failed[@]} -eq 0 ] || fail "$(printf '%s; ' "${failed[@]}" | sed 's/; $//')"
echo "test.sh: passed: $(printf '%s; ' "${passed[@]}" | sed 's/; $//')"
