#!/usr/bin/env bash
# The leak check still bites: a stand-in for the program that leaks one
# block of its own, started as the end-to-end scripts start the program
# (sanitizer settings, suppressions, the GL driver kept loaded), must end
# with a leak report that names its own function, and no other leak.
# Usage: leak_guard.sh FIXTURE
set -uo pipefail
PROGRAM=$1
source "$(dirname "$0")/lib.sh"
e2e_setup

start_program
wait_exit 120
[ "$EXIT_STATUS" -ne 0 ] || fail "the fixture's leak went unreported (exit status 0)"
grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$WORK/err" || fail "no leak report"
grep -q 'Direct leak of 4096 byte(s) in 1 object(s)' "$WORK/err" || fail "the fixture's block is not reported"
grep -q 'in leakOwnBlock' "$WORK/err" || fail "the report does not name the leaking function"
leaks=$(grep -cE '^(Direct|Indirect) leak of' "$WORK/err")
[ "$leaks" -eq 1 ] || fail "$leaks leaks reported, only the fixture's block expected"
note "PASS: the fixture's own leak is reported, the driver's are set aside"
