#!/usr/bin/env bash
# Builds and tests the program with what users have beside the machine's own
# GCC and SDL 1.2 library (which ./test.sh covers): GCC 11 and Clang 14
# (unit and GL tests), an aarch64 cross build (unit tests under qemu-user),
# and the other SDL 1.2 library, unpacked into a private folder (GL and
# end-to-end tests; the long run is left out). Each row builds in its own
# tree under build-portability/ (Release, tests on, benchmarks off, no
# sanitizer; with CI=true a warning fails the build, see CMakeLists.txt).
# Prints a table and a one-line verdict ("check-portability.sh: passed: ..."
# or "check-portability.sh: FAILED: <the first failing row and why>"), and
# exits non-zero if any row fails.
# Installs the packages it needs when run as root; otherwise prints the line
# to run and exits non-zero.
set -euo pipefail
die() {
  echo "check-portability.sh: FAILED: $*" >&2
  exit 1
}
trap 'die "line $LINENO: $BASH_COMMAND exited with status $?"' ERR
cd "$(dirname "$0")/.." || die "cannot enter the project's folder"
root=$PWD
out=$root/build-portability
jobs=$(nproc)

scripts/install-deps.sh test || die "packages missing"

# ---- packages ----

source scripts/packages.sh

# The SDL 1.2 library that is not installed is the one this check brings in.
# Each row's runtime needs come with it: the classic library's sound and
# text-mode back ends, or SDL2 under sdl12-compat.
if package_installed libsdl1.2-dev; then
  other_sdl=sdl12-compat
  other_sdl_packages=(libsdl1.2-compat-dev libsdl1.2-compat libsdl1.2-compat-shim)
  other_sdl_runtime=(libsdl2-2.0-0)
else
  other_sdl=sdl-classic
  other_sdl_packages=(libsdl1.2-dev libsdl1.2debian)
  other_sdl_runtime=(libcaca0 libpulse0 libasound2 libx11-6 libxext6)
fi

native_wanted=(g++-11 clang-14 qemu-user "${AARCH64_BUILD_PACKAGES[@]}" "${other_sdl_runtime[@]}")
arm64_wanted=(libgtest-dev libx11-dev libxtst-dev)

ensure_packages "${native_wanted[@]}" "${arm64_wanted[@]/%/:arm64}" || die "packages missing"

# ---- the other SDL 1.2 library, in a private prefix ----

mkdir -p "$out"
sdl_prefix=$out/$other_sdl-root
rm -rf "$sdl_prefix" "$out/debs"
mkdir -p "$out/debs"
# As root, apt downloads as its own unprivileged user, which cannot write to
# this folder; it would fall back to root with a warning, so ask for that.
download_options=()
[ "$(id -u)" -eq 0 ] && download_options=(-o APT::Sandbox::User=root)
(cd "$out/debs" && timeout -k 30 300 apt-get download "${APT_OPTIONS[@]}" "${download_options[@]}" "${other_sdl_packages[@]}") ||
  die "apt-get download ${other_sdl_packages[*]} failed"
for deb in "$out"/debs/*.deb; do
  dpkg -x "$deb" "$sdl_prefix" || die "dpkg -x $deb failed"
done
sdl_pkgconfig=$(find "$sdl_prefix" -name sdl.pc -printf '%h\n' | head -n 1)
[ -n "$sdl_pkgconfig" ] || die "the unpacked $other_sdl packages have no sdl.pc"
# The classic library's .pc file derives its folders from prefix=, the
# sdl12-compat one names them in full: every one is moved into the folder.
sed -i -E "s#^(prefix|exec_prefix|libdir|includedir)=/usr#\1=$sdl_prefix/usr#" "$sdl_pkgconfig"/*.pc

# ---- the rows ----

# The tests run as ./test.sh runs them, on a virtual X server with Mesa's
# software rasteriser, but without the sanitizer build's settings.
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
export LIBGL_ALWAYS_SOFTWARE=1
source scripts/xvfb.sh
trap stop_xvfb EXIT
start_xvfb || die "the virtual X server did not start"

rows=()
status=0
# The first row that failed and why, for the verdict.
first_error=
row_failed() {
  status=1
  [ -n "$first_error" ] || first_error=$1
}

# run_row NAME LABELS EXCLUDE [VAR=VALUE...] -- [cmake arguments...]
# Configures and builds the row in a fresh tree with the given environment,
# then runs the tests whose labels match LABELS, except those matching
# EXCLUDE (may be empty), and adds a line to the table.
run_row() {
  local name=$1 labels=$2 exclude=$3
  shift 3
  local environment=()
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  local dir=$out/$name log=$out/$name.log started=$SECONDS build=failed tests="not run"
  rm -rf "$dir"
  echo "== $name (log: ${log#"$root"/})"
  if env "${environment[@]}" timeout 300 cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
      -DLORENZ_BUILD_TESTS=ON -DLORENZ_BUILD_BENCH=OFF -DLORENZ_SANITIZE=OFF "$@" >"$log" 2>&1 &&
    env "${environment[@]}" timeout 1200 cmake --build "$dir" -j "$jobs" >>"$log" 2>&1; then
    build=ok
    local ctest_args=(--test-dir "$dir" --no-tests=error --output-on-failure -j "$jobs" -L "$labels" --timeout 600)
    [ -n "$exclude" ] && ctest_args+=(-E "$exclude")
    # CTest's summary below says how the tests went.
    env "${environment[@]}" timeout -k 10 1500 ctest "${ctest_args[@]}" >>"$log" 2>&1 || true
    local result
    result=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [ -n "$result" ]; then
      local failed total
      failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$result")
      total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$result")
      tests="$((total - failed))/$total passed"
      [ "$failed" -eq 0 ] || row_failed "$name: $failed of $total tests failed (log: ${log#"$root"/})"
    else
      tests="did not finish"
      row_failed "$name: the tests did not finish (log: ${log#"$root"/})"
    fi
  else
    row_failed "$name: the build failed: $(grep -a -m 1 -E 'error:|Error' "$log" || echo "see ${log#"$root"/}")"
  fi
  rows+=("$(printf '%-12s | %-8s | %-17s | %4d s' "$name" "$build" "$tests" $((SECONDS - started)))")
  echo "${rows[-1]}"
}

run_row gcc-11 'unit|gl' '' CXX=g++-11 --
run_row clang-14 'unit|gl' '' CXX=clang++-14 --
# pkg-config is pointed at the arm64 folders by the toolchain file.
run_row aarch64 unit '' -- -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
# The row must load the private library, not the installed one.
run_row "$other_sdl" 'gl|e2e' e2e_long_run PKG_CONFIG_PATH="$sdl_pkgconfig" --
if ! ldd "$out/$other_sdl/lorenz-flight" 2>/dev/null | grep -q "$sdl_prefix/"; then
  echo "$other_sdl: lorenz-flight does not load the SDL 1.2 library from $sdl_prefix" >&2
  rows[-1]="${rows[-1]} (wrong library)"
  row_failed "$other_sdl: lorenz-flight does not load the SDL 1.2 library from $sdl_prefix"
fi

echo
printf '%-12s | %-8s | %-17s | %s\n' row build tests time
printf '%s\n' "${rows[@]}"
[ $status -eq 0 ] || die "$first_error"
echo "check-portability.sh: passed: $(printf '%s\n' "${rows[@]}" | awk -F' [|] ' '{ gsub(/ +$/, "", $1); gsub(/ +$/, "", $3); printf "%s%s %s", sep, $1, $3; sep = ", " }')"
