#!/usr/bin/env bash
# Builds the packages for people to download into build/packages: Lumwick-VERSION-win64.zip
# (Lumwick.exe, lumwick-cli.exe, the guides in English and Japanese, the licence and the
# notices) and the Linux lumwick_VERSION_amd64.deb. scripts/check-packages.sh checks them.
# build/packages holds the packages of the last run that succeeded, or nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# cpack's archive library converts file names through the locale's character set, and
# cannot take the Japanese guide's name in any other than UTF-8: whatever the caller's
# locale (a minimal system sets none), the packages are made in C.UTF-8.
export LC_ALL=C.UTF-8

rm -rf build/packages build/packages.new
trap 'rm -rf build/packages.new' EXIT
mkdir -p build/packages.new
cmake --preset release >/dev/null
cmake --build --preset release --target lumwick lumwick-cli
(cd build/release && cpack -G DEB -B "$PWD/../packages.new" >/dev/null)
cmake --preset windows >/dev/null
cmake --build --preset windows
(cd build/windows && cpack -G ZIP -B "$PWD/../packages.new" >/dev/null)
rm -rf build/packages.new/_CPack_Packages
mv build/packages.new build/packages
ls build/packages
