#!/usr/bin/env bash
# A release after a version bump holds only the new version: in a throwaway
# clone of the current commit, makes a release, bumps the version (a new
# CHANGELOG.md entry and project()), commits, makes the release again, and
# checks that dist/ and its SHA256SUMS hold the new version's artefacts and
# nothing else. An earlier version's package left in a build folder must
# not go out with the new one.
#
# Only the amd64 package and the source archive are made, built once and
# unchecked: the question is what reaches dist/, not how the package is.
# Needs what scripts/release.sh installs (as root, it installs it).
set -euo pipefail
cd "$(dirname "$0")/../.." || exit 1
project=$PWD
me=release_version_bump.sh

fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR

work=$project/build-release-bump
clone=$work/clone
rm -rf "$work"
mkdir -p "$work"
git clone -q --no-hardlinks "$project" "$clone" || fail "git clone of $project failed"
git -C "$clone" checkout -q --detach "$(git -C "$project" rev-parse HEAD)" || fail "git checkout failed"

export RELEASE_ARTEFACTS=deb-amd64 RELEASE_REBUILD='' RELEASE_CHECKS=''
# release LABEL: runs the release in the clone; on failure, its own line.
release() {
  local log=$work/release-$1.log
  if ! (cd "$clone" && timeout -k 10 1200 scripts/release.sh) >"$log" 2>&1; then
    fail "the release of $1 failed: $(grep -a '^release.sh: ' "$log" | tail -n 1 || tail -n 1 "$log")"
  fi
}

old=$(sed -n -E 's/^project\(lorenz_flight VERSION ([0-9]+\.[0-9]+\.[0-9]+) .*/\1/p' "$clone/CMakeLists.txt")
[ -n "$old" ] || fail "no version in CMakeLists.txt's project()"
release "$old"

# The next patch version, dated as the newest release is: dates may not go
# back up the file, and a release of the same day is allowed.
new=${old%.*}.$((${old##*.} + 1))
date=$(sed -n -E 's/^## [0-9.]+ - ([0-9]{4}-[0-9]{2}-[0-9]{2})$/\1/p' "$clone/CHANGELOG.md" | head -n 1)
[ -n "$date" ] || fail "CHANGELOG.md names no release date"
sed -i -E "s/^(project\(lorenz_flight VERSION )$old /\1$new /" "$clone/CMakeLists.txt"
awk -v entry="## $new - $date" '
  !done && /^## / { print entry; print ""; print "- A bug-fix release."; print ""; done = 1 }
  { print }' "$clone/CHANGELOG.md" >"$work/CHANGELOG.md"
mv "$work/CHANGELOG.md" "$clone/CHANGELOG.md"
git -C "$clone" -c user.name=Release -c user.email=release@localhost commit -q -am "Release $new" ||
  fail "the version bump could not be committed"
release "$new"

expected=$(printf '%s\n' "lorenz-flight-$new.tar.gz" "lorenz-flight_${new}_amd64.deb" SHA256SUMS | LC_ALL=C sort)
found=$(cd "$clone/dist" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
[ "$found" = "$expected" ] ||
  fail "after the release of $new, dist/ holds: $(tr '\n' ' ' <<<"$found")(expected: $(tr '\n' ' ' <<<"$expected"))"
summed=$(awk '{ print $2 }' "$clone/dist/SHA256SUMS" | LC_ALL=C sort)
[ "$summed" = "$(grep -vx SHA256SUMS <<<"$expected")" ] ||
  fail "SHA256SUMS names: $(tr '\n' ' ' <<<"$summed")"
(cd "$clone/dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match dist/"
rm -rf "$work"
echo "$me: passed: after $old, the release of $new put only its own package, source archive and sums in dist/"
