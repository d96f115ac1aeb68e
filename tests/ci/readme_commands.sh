#!/usr/bin/env bash
# The CI runs the README's commands: the commands of the README's first
# block (as scripts/check-fresh-machine.sh reads them) must be, in order,
# the first steps of .ci/run's list, and each of them a file of the clone
# that can be run.
set -euo pipefail
cd "$(dirname "$0")/../.." || exit 1
me=readme_commands.sh
fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

mapfile -t readme < <(scripts/check-fresh-machine.sh --readme-commands)
[ ${#readme[@]} -gt 0 ] || fail "README.md gives no command in its first block"
mapfile -t steps < <(.ci/run --list)
[ ${#steps[@]} -ge ${#readme[@]} ] || fail ".ci/run lists ${#steps[@]} steps, fewer than the README's ${#readme[@]} commands"
for i in "${!readme[@]}"; do
  step_line=${steps[i]}
  [[ ${step_line%% *} =~ ^[0-9]+$ ]] || fail ".ci/run's step $((i + 1)), '$step_line', does not start with its limit in seconds"
  [ "${step_line#* }" = "${readme[i]}" ] ||
    fail ".ci/run's step $((i + 1)) is '${step_line#* }', the README's command $((i + 1)) is '${readme[i]}'"
  program=${readme[i]%% *}
  [ -x "$program" ] || fail "the README's command ${readme[i]} names no program of the clone that can be run"
done
echo "$me: passed: .ci/run starts with the README's ${#readme[@]} commands: $(printf '%s, ' "${readme[@]}" | sed 's/, $//')"
