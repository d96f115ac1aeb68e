#!/usr/bin/env bash
# Builds what the 64-bit Windows build links and Debian does not ship for
# mingw-w64, into DEPS (a folder inside the Windows build tree):
#   - SDL 1.2 from Debian's source package, as SDL.dll with its import
#     library, standard output left on the console (no stdout.txt);
#   - GoogleTest from the sources of Debian's googletest package.
# Each part is built once: a finished part leaves a stamp, and a later run
# with the same stamp does nothing. Usage: scripts/windows-deps.sh DEPS
# Needs g++-mingw-w64-x86-64-posix, dpkg-dev, googletest and cmake (the
# calling script installs them).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DEPS" >&2; exit 64; }
mkdir -p "$1"
deps=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
host=x86_64-w64-mingw32
jobs=$(nproc)
prefix=$deps/prefix
mkdir -p "$prefix"

# ---- SDL 1.2 ----

sdl_package=libsdl1.2
# The stamp names the options, so that a change of them builds anew.
sdl_stamp="$deps/sdl.stamp"
sdl_options=(--host="$host" --prefix="$prefix" --disable-stdio-redirect --disable-static --enable-shared)
sdl_stamp_text="${sdl_options[*]} strip no-timestamp 2"

if [ "$(cat "$sdl_stamp" 2>/dev/null)" != "$sdl_stamp_text" ]; then
  rm -f "$sdl_stamp"
  src=$deps/sdl-source
  rm -rf "$src" "$deps/apt"
  mkdir -p "$src" "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial"

  # A private apt configuration with one deb-src line for the release's
  # main component, taken from the machine's own apt sources, so that the
  # machine's sources and lists stay as they are.
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  # The $(...) fields are apt's own.
  # shellcheck disable=SC2016
  repo=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk -v release="$codename" '$2 == release && $3 == "main" { print $1; exit }')
  if [ -z "$repo" ]; then
    echo "The machine's apt sources have no main component for '$codename' to fetch SDL's source from." >&2
    exit 1
  fi
  echo "deb-src $repo $codename main" >"$deps/apt/sources.list"
  apt_options=(-o Dir::Etc::SourceList="$deps/apt/sources.list" -o Dir::Etc::SourceParts=-
               -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache")
  # As root, apt fetches as its own unprivileged user, which cannot write
  # into the build tree.
  [ "$(id -u)" -eq 0 ] && apt_options+=(-o APT::Sandbox::User=root)
  echo "== SDL 1.2: fetching Debian's source package"
  timeout 300 apt-get "${apt_options[@]}" -qq update
  (cd "$src" && timeout 300 apt-get "${apt_options[@]}" -qq source --download-only "$sdl_package")
  # apt has checked the files against the release's signed index; the .dsc
  # file's own signature needs a maintainer keyring that is not installed.
  dsc=$(ls "$src"/*.dsc)
  (cd "$src" && timeout 120 dpkg-source --no-check -x "$(basename "$dsc")" tree >/dev/null)

  echo "== SDL 1.2: building for $host"
  build=$deps/sdl-build
  rm -rf "$build"
  mkdir -p "$build"
  # No debugging information and no build folder in the library, no time
  # stamp in its header: SDL.dll comes out the same on every build.
  (cd "$build" &&
    CFLAGS="-O2 -ffile-prefix-map=$src/tree=sdl" LDFLAGS="-Wl,--no-insert-timestamp" \
      timeout 600 "$src/tree/configure" "${sdl_options[@]}" >configure.log 2>&1 &&
    timeout 900 make -j "$jobs" >make.log 2>&1 &&
    timeout 300 make install >install.log 2>&1) || {
    echo "SDL 1.2 failed to build; the logs are in $build" >&2
    exit 1
  }
  # strip writes the time of day into the header unless SOURCE_DATE_EPOCH
  # names a time; 0 is what the linker's --no-insert-timestamp writes.
  SOURCE_DATE_EPOCH=0 $host-strip --strip-unneeded "$prefix/bin/SDL.dll"
  # The files that go beside the zip, as SDL's licence asks, and the
  # licence itself.
  mkdir -p "$deps/sdl-dist"
  rm -f "$deps/sdl-dist"/*
  find "$src" -maxdepth 1 -type f \( -name '*.dsc' -o -name '*.tar.*' \) -exec cp {} "$deps/sdl-dist/" \;
  cp "$src/tree/COPYING" "$deps/sdl-COPYING"
  rm -rf "$build"
  echo "$sdl_stamp_text" >"$sdl_stamp"
fi

# ---- GoogleTest ----

gtest_stamp="$deps/gtest.stamp"
gtest_stamp_text="$(dpkg-query -W -f='${Version}' googletest) 1"
if [ "$(cat "$gtest_stamp" 2>/dev/null)" != "$gtest_stamp_text" ]; then
  rm -f "$gtest_stamp"
  echo "== GoogleTest: building for $host"
  build=$deps/gtest-build
  rm -rf "$build"
  timeout 300 cmake -S /usr/src/googletest -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF >"$deps/gtest.log" 2>&1 &&
    timeout 900 cmake --build "$build" -j "$jobs" >>"$deps/gtest.log" 2>&1 &&
    timeout 300 cmake --install "$build" >>"$deps/gtest.log" 2>&1 || {
    echo "GoogleTest failed to build; the log is $deps/gtest.log" >&2
    exit 1
  }
  rm -rf "$build"
  echo "$gtest_stamp_text" >"$gtest_stamp"
fi
