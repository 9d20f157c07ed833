#!/usr/bin/env bash
# Builds the packages for people to download into build/packages: Lumwick-VERSION-win64.zip
# (Lumwick.exe, lumwick-cli.exe, the guides in English and Japanese, the licence and the
# notices) and the Linux lumwick_VERSION_amd64.deb. scripts/check-packages.sh checks them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

mkdir -p build/packages
cmake --preset release >/dev/null
cmake --build --preset release --target lumwick lumwick-cli
(cd build/release && cpack -G DEB -B "$PWD/../packages" >/dev/null)
cmake --preset windows >/dev/null
cmake --build --preset windows
(cd build/windows && cpack -G ZIP -B "$PWD/../packages" >/dev/null)
rm -rf build/packages/_CPack_Packages
ls build/packages
