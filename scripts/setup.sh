#!/bin/sh
# Installs what building, running or testing VUK needs and this machine
# lacks, with apt-get (Debian 12, Ubuntu 22.04 and later). `make run`,
# `make test` and .ci/run start with it, so a fresh machine with make and
# git needs nothing else.
#
#   scripts/setup.sh build|test [EXTRA-PACKAGE...]
#
#   build   the compiler, cmake, ninja and the libraries (make, make run)
#   test    the same, GoogleTest, and Xvfb, xdotool, xwininfo (x11-utils) and
#           ImageMagick for the window tests (make test)
#
# It says what it installs before it does: directly as root, through sudo
# otherwise. Without either, a machine that lacks only what the build can do
# without (SDL2 and giflib: no window and no GIF recordings; ninja; the
# window tests' tools: those tests are counted as skipped) is told what it
# will miss and goes on; one that lacks more gets the apt-get line to run as
# root. A machine without apt-get gets one line naming the packages.
# VUK_SETUP=no skips it all (you look after the packages yourself).
set -eu

need=${1:-build}
[ $# -gt 0 ] && shift

build_packages="cmake ninja-build g++ make libpng-dev libgif-dev libsdl2-dev libreadline-dev nlohmann-json3-dev"
test_packages="libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils imagemagick"
# What the build and the tests can do without, and what is missed then.
optional_packages="libsdl2-dev libgif-dev libreadline-dev ninja-build xvfb xauth xdotool x11-utils imagemagick"
missed() {
  case $1 in
    libsdl2-dev) echo "no window (the programs run in the terminal or headless)" ;;
    libgif-dev) echo "no GIF recordings" ;;
    libreadline-dev) echo "no line editing or history in vuk debug" ;;
    ninja-build) echo "a slower build with make" ;;
    *) echo "the window tests that need it are skipped" ;;
  esac
}
case $need in
  build) packages="$build_packages" ;;
  test) packages="$build_packages $test_packages" ;;
  *)
    echo "usage: scripts/setup.sh build|test [EXTRA-PACKAGE...]" >&2
    exit 2
    ;;
esac
packages="$packages${*:+ $*}"

if [ "${VUK_SETUP:-}" = no ]; then exit 0; fi

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  # Without apt the packages cannot be checked; with a compiler and cmake
  # the build may well work, so only a machine without them is stopped.
  if command -v cmake >/dev/null 2>&1 && command -v c++ >/dev/null 2>&1; then exit 0; fi
  echo "setup: this machine has no apt-get; install these (Debian names, with the same libraries' -dev packages elsewhere): $packages" >&2
  exit 1
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  required=""
  for package in $missing; do
    case " $optional_packages " in
      *" $package "*) ;;
      *) required="$required $package" ;;
    esac
  done
  if [ -n "$required" ]; then
    echo "setup: missing packages; as root, run: apt-get install$missing" >&2
    exit 1
  fi
  # Only what the build can do without: said, and the build goes on.
  for package in $missing; do
    echo "setup: without $package: $(missed "$package")" >&2
  done
  echo "setup: to have them, as root, run: apt-get install$missing" >&2
  exit 0
fi

echo "setup: installing$missing${as_root:+ (through sudo)}"
# A fresh machine may have no package lists yet; a failed update (offline,
# a mirror down) still leaves the install to try with what it has.
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq || echo "setup: apt-get update failed; trying the install anyway" >&2
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
