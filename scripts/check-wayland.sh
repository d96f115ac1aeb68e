#!/usr/bin/env bash
# The Wayland row: the end-to-end tests run the normal Linux build natively
# under a headless Wayland compositor (sway), with no X server at all. The
# build is its own tree, build-wayland/ (Release, tests on, no sanitizer,
# only what the end-to-end tests run). Prints CTest's summary and a one-line
# verdict ("check-wayland.sh: passed: ..." or "check-wayland.sh: FAILED:
# <the first error>"), exits non-zero on any failure, and leaves nothing
# running.
# Installs the packages it needs when run as root; otherwise prints the line
# to run and exits non-zero.
#   LONG_RUN_SECONDS  length of the long run here (default 60)
set -euo pipefail
started=$SECONDS
verdict() {
  echo "check-wayland.sh: $1 ($((SECONDS - started)) s)"
}
die() {
  verdict "FAILED: $*" >&2
  exit 1
}
trap 'die "line $LINENO: $BASH_COMMAND exited with status $?"' ERR
cd "$(dirname "$0")/.." || die "cannot enter the project's folder"
root=$PWD
out=$root/build-wayland

scripts/install-deps.sh test || die "packages missing"

source scripts/packages.sh
# The classic SDL 1.2 has no Wayland video driver: the row needs
# sdl12-compat, which install-deps.sh installs unless the classic library
# is there (the two conflict, and this check removes nothing).
if package_installed libsdl1.2-dev; then
  die "the classic SDL 1.2 (libsdl1.2-dev) is installed; the Wayland row needs libsdl1.2-compat-dev instead"
fi
wanted=(sway wtype grim jq)
ensure_packages "${wanted[@]}" || die "packages missing"

# ---- build ----

export LONG_RUN_SECONDS=${LONG_RUN_SECONDS:-60}
mkdir -p "$out"
log=$out/build.log
echo "== build (log: ${log#"$root"/})"
if ! timeout 300 cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DLORENZ_BUILD_TESTS=ON \
      -DLORENZ_BUILD_BENCH=OFF -DLORENZ_SANITIZE=OFF >"$log" 2>&1 ||
    ! timeout 1200 cmake --build "$out" -j "$(nproc)" --target lorenz-flight send_close_request >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  die "the build failed: $(grep -a -m 1 -E 'error:|Error' "$log" || echo "see $log")"
fi
# The program must load sdl12-compat, the only SDL 1.2 that speaks Wayland
# (through SDL2, which it loads itself at run time).
sdl_library=$(ldd "$out/lorenz-flight" | awk '/libSDL-1\.2/ { print $3; exit }')
if [ -z "$sdl_library" ] || ! grep -qa SDL12COMPAT "$sdl_library"; then
  die "lorenz-flight does not load sdl12-compat (it loads '${sdl_library:-no SDL 1.2}')"
fi

# ---- tests ----

source scripts/sway.sh
trap stop_sway EXIT
trap 'exit 130' INT TERM HUP
export LIBGL_ALWAYS_SOFTWARE=1
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS SDL_VIDEODRIVER

passed=0
total=0
status=0
# The first thing that went wrong, for the verdict.
first_error=
problem() {
  status=1
  [ -n "$first_error" ] || first_error=$1
}
# run_phase NAME CRASH_ALLOWED CTEST_ARGUMENTS...: runs the tests in a
# compositor of their own, adds their counts and prints CTest's summary.
# sway 1.7 itself sometimes crashes (SIGSEGV under wlr_signal_emit_safe)
# when a window goes away right after it appeared, as it does when the
# program finds the GL driver unfit: that test gets a compositor that no
# other test needs. Anywhere else a dead compositor fails the row.
run_phase() {
  local name=$1 crash_allowed=$2 log=$out/ctest-$1.log
  shift 2
  start_sway || { echo "The compositor did not start for the $name tests." >&2; problem "the compositor did not start for the $name tests"; return; }
  echo "== $name tests on Wayland ($WAYLAND_DISPLAY)"
  timeout -k 10 1500 ctest --test-dir "$out" -L e2e --no-tests=error --output-on-failure --timeout 300 \
    -j "$(nproc)" "$@" >"$log" 2>&1 || problem "the $name tests failed"
  if ! kill -0 "$SWAY_PID" 2>/dev/null; then
    if $crash_allowed; then
      echo "(sway crashed after the $name tests, as sway 1.7 does at times: not counted)"
    else
      echo "The compositor crashed during the $name tests; its log:" >&2
      tail -n 20 "$SWAY_DIR/sway.log" >&2
      problem "the compositor crashed during the $name tests"
    fi
  fi
  stop_sway
  local summary
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -z "$summary" ]; then
    cat "$log"
    problem "the $name tests did not finish"
    return
  fi
  local failed_tests
  failed_tests=$(sed -n -E '/^The following tests FAILED:/,$ s/^[[:space:]]+[0-9]+ - ([^ ]+) .*/\1/p' "$log" | paste -sd ' ' || true)
  [ -z "$failed_tests" ] || [ "$first_error" != "the $name tests failed" ] || first_error="$first_error: $failed_tests"
  [ $status -eq 0 ] || cat "$log"
  sed -n '/tests passed/,$p' "$log"
  local failed count
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  count=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((passed + count - failed))
  total=$((total + count))
}

echo "== long run: $LONG_RUN_SECONDS s"
run_phase window false -E e2e_no_point_parameters
run_phase short-window true -R e2e_no_point_parameters
if [ $status -ne 0 ] || [ $total -eq 0 ]; then
  die "${first_error:-no test ran}; $passed of $total end-to-end tests passed"
fi
verdict "passed: $passed of $total end-to-end tests passed"
