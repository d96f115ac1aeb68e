#!/usr/bin/env bash
# A compiler warning fails the build when it is configured with CI=true,
# and only then: in a throwaway clone, a function that nothing calls is
# added to one of the program's files (GCC and Clang warn about it with
# -Wall), and its library is built twice, configured with CI=true (the
# build must fail on the warning) and without (it must build, the warning
# shown).
# Needs what ./run.sh installs (as root, it installs it).
set -euo pipefail
cd "$(dirname "$0")/../.." || exit 1
project=$PWD
me=warnings_are_errors.sh

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

scripts/install-deps.sh run >/dev/null || fail "the packages a build needs could not be installed"
work=$project/build-warnings
clone=$work/clone
rm -rf "$work"
mkdir -p "$work"
git clone -q --no-hardlinks "$project" "$clone" || fail "git clone of $project failed"
git -C "$clone" checkout -q --detach "$(git -C "$project" rev-parse HEAD)" || fail "git checkout failed"
printf '\nnamespace {\nint neverCalled()\n{\n    return 0;\n}\n}\n' >>"$clone/platform/random15.cpp"

# build NAME ENV...: configures and builds the library in $work/NAME with
# the environment given; prints the build's status and keeps its log.
build() {
  local name=$1 status=0
  shift
  env "$@" timeout 300 cmake -S "$clone" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release \
    -DLORENZ_BUILD_TESTS=OFF -DLORENZ_BUILD_BENCH=OFF >"$work/$name.log" 2>&1 ||
    fail "cmake could not configure the clone ($name): $(tail -n 1 "$work/$name.log")"
  env "$@" timeout 300 cmake --build "$work/$name" --target lorenz_platform_system >>"$work/$name.log" 2>&1 || status=$?
  echo "$status"
}
[ "$(build ci CI=true)" -ne 0 ] || fail "configured with CI=true, the build passed with the warning: $(grep -m 1 'warning:' "$work/ci.log" || echo 'no warning shown')"
grep -q 'error:.*neverCalled.*-Werror' "$work/ci.log" ||
  fail "configured with CI=true, the build failed, but not on the warning: $(grep -m 1 'error' "$work/ci.log" || tail -n 1 "$work/ci.log")"
[ "$(build own -u CI)" -eq 0 ] || fail "configured without CI, the build failed: $(grep -m 1 'error' "$work/own.log" || tail -n 1 "$work/own.log")"
grep -q 'warning:.*neverCalled' "$work/own.log" || fail "configured without CI, the build showed no warning about the unused function"
rm -rf "$work"
echo "$me: passed: with CI=true an unused function failed the build; without, it was a warning"
