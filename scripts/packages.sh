# shellcheck shell=bash
# Sourced by the commands that install what they need: whether a Debian
# package is installed, and the bounded apt-get calls that install and
# remove some. No other script calls apt-get to change what is installed
# (scripts/check-shell.sh checks that).

NATIVE_ARCH=$(dpkg --print-architecture)

# package_installed NAME [ARCH]: true when NAME is installed for ARCH (by
# default this machine's own architecture) or for all. With a second
# architecture enabled, dpkg-query prints a line for each architecture a
# package is known in, so the lines are read one by one.
package_installed() {
  dpkg-query -W -f='${db:Status-Abbrev}|${Architecture}\n' "$1" 2>/dev/null |
    awk -F'|' -v arch="${2:-$NATIVE_ARCH}" '$1 ~ /^ii/ && ($2 == arch || $2 == "all") { found = 1 } END { exit !found }'
}

# Every apt-get call has a limit on the clock, and waits for a dpkg lock
# held by another install instead of failing at once. apt_update and
# apt_install print one line saying what failed and return non-zero.
APT_OPTIONS=(-qq -o DPkg::Lock::Timeout=300)

apt_update() {
  DEBIAN_FRONTEND=noninteractive timeout -k 30 600 apt-get update "${APT_OPTIONS[@]}" || {
    echo "apt-get update failed or did not finish within 600 s" >&2
    return 1
  }
}

# apt_install PACKAGE...: installs the packages (names, or paths of .deb
# files) without the ones they only recommend.
apt_install() {
  DEBIAN_FRONTEND=noninteractive timeout -k 30 1800 apt-get install -y --no-install-recommends "${APT_OPTIONS[@]}" "$@" || {
    echo "apt-get install $* failed or did not finish within 1800 s" >&2
    return 1
  }
}

# apt_purge PACKAGE...: removes the packages and their configuration.
apt_purge() {
  DEBIAN_FRONTEND=noninteractive timeout -k 30 600 apt-get purge -y "${APT_OPTIONS[@]}" "$@" || {
    echo "apt-get purge $* failed or did not finish within 600 s" >&2
    return 1
  }
}

# ensure_packages PACKAGE[:ARCH]...: installs those that are missing, as
# root, without what they only recommend; a package for another
# architecture (NAME:arm64) brings that architecture in first. Not as
# root, it prints the line to run and returns 1.
ensure_packages() {
  local wanted name arch missing=() add_arch=()
  for wanted in "$@"; do
    name=${wanted%%:*}
    arch=$NATIVE_ARCH
    [ "$wanted" = "$name" ] || arch=${wanted#*:}
    package_installed "$name" "$arch" && continue
    missing+=("$wanted")
    if [ "$arch" != "$NATIVE_ARCH" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch" &&
        [[ " ${add_arch[*]} " != *" $arch "* ]]; then
      add_arch+=("$arch")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    local line="sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}"
    for arch in "${add_arch[@]}"; do
      line="sudo dpkg --add-architecture $arch && $line"
    done
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "  $line" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  for arch in "${add_arch[@]}"; do
    dpkg --add-architecture "$arch" || { echo "dpkg --add-architecture $arch failed" >&2; return 1; }
  done
  apt_update && apt_install "${missing[@]}"
}

# What the cross builds and their packages need, shared by their checks
# and the release. Windows: the cross compiler, GoogleTest's sources, the
# tools that unpack SDL's Debian source package, zip, and git for the
# commit's time on the zip's members. aarch64: the cross compiler and the
# arm64 libraries the program links.
WINDOWS_BUILD_PACKAGES=(cmake make pkg-config g++-mingw-w64-x86-64-posix googletest dpkg-dev file zip unzip git)
# Read by the scripts that source this file.
# shellcheck disable=SC2034
AARCH64_BUILD_PACKAGES=(cmake make pkg-config g++-aarch64-linux-gnu dpkg-dev file
                        libsdl1.2-compat-dev:arm64 libglu1-mesa-dev:arm64 libgl-dev:arm64)
# The Windows setup program and the program's icon: makensis, and the
# SVG drawn at each icon size and packed into one .ico.
WINDOWS_BUILD_PACKAGES+=(nsis icoutils librsvg2-bin)
