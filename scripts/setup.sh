#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test Lumwick.
# Does nothing when everything is there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libicu-dev liburing-dev libgtest-dev libcli11-dev nlohmann-json3-dev python3
  qt6-base-dev libgl-dev
  clang libclang-rt-14-dev clang-format
  xvfb x11-utils xdotool xclip imagemagick
  fonts-ipafont-gothic
  # The Windows programs: cross-built with mingw-w64, tested under Wine (64-bit), GoogleTest
  # built from its sources, and a Japanese locale made at test time for code page 932.
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest locales
  # Packages: the .deb's dependencies (dpkg-shlibdeps), looking into the zip, and the checks
  # Debian's tools make of the .deb: lintian, the AppStream and desktop entry validators, the
  # manual pages rendered with warnings.
  dpkg-dev unzip lintian appstream desktop-file-utils groff-base man-db
  # A run on NTFS through ntfs-3g, whose renames are links and unlinks (the test mounts an
  # image of its own, and is skipped where it cannot).
  ntfs-3g
  # test mounts: the FAT32 and exFAT drives players share with Windows, made and mounted
  # through FUSE by the tests (exFAT on a loop device), which are skipped where they cannot.
  exfat-fuse exfatprogs fusefat dosfstools
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
