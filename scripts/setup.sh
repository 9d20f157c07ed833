#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, and does nothing when everything is there.
# usage: setup.sh [--programs]
#   --programs  only what building and running the Linux programs needs (scripts/start.sh)
#   (none)      that, and the tools the tests and the packages need (scripts/test.sh)
set -euo pipefail

# Building and running lumwick and lumwick-cli, the window's Japanese font, and Qt's own
# texts (its dialogs and buttons) in Japanese.
programs=(
  cmake ninja-build g++ pkg-config
  libicu-dev liburing-dev libcli11-dev nlohmann-json3-dev
  qt6-base-dev libgl-dev
  fonts-ipafont-gothic qt6-translations-l10n
)

test_tools=(
  libgtest-dev python3
  clang libclang-rt-14-dev clang-format
  # The window driven under Xvfb and looked at.
  xvfb x11-utils xdotool xclip imagemagick
  # The Windows programs: cross-built with mingw-w64, tested under Wine (64-bit), GoogleTest
  # built from its sources, and a Japanese locale made at test time for code page 932.
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest locales
  # Packages: the .deb's dependencies (dpkg-shlibdeps), looking into the zip, and the checks
  # Debian's tools make of the .deb: lintian, the AppStream and desktop entry validators, the
  # manual pages rendered with warnings.
  dpkg-dev unzip lintian appstream desktop-file-utils groff-base man-db
  # Runs on the file systems players' drives have, each in an image the test makes and
  # mounts itself (skipped where it cannot): NTFS through ntfs-3g, whose renames are links
  # and unlinks; exFAT and FAT32 through FUSE.
  ntfs-3g exfat-fuse exfatprogs fusefat dosfstools
  # Runs cut off between two renames on those drives: strace kills the run at the rename it
  # is told.
  strace
)

case "${1:-}" in
  --programs) packages=("${programs[@]}") ;;
  "") packages=("${programs[@]}" "${test_tools[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [--programs]" >&2
    exit 64
    ;;
esac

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
