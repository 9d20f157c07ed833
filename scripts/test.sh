#!/usr/bin/env bash
# Builds Lumwick and runs every test: the fuzz targets for a few seconds each, then the
# suite once optimised and once under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the walk, read-ahead, fault and property tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

scripts/check-format.sh

# Each fuzz target briefly, from its seeds (scripts/fuzz.sh SECONDS runs them longer).
echo "== fuzz"
scripts/fuzz.sh 3

for preset in release sanitize thread; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done

# The Windows programs, under Wine.
scripts/test-windows.sh

# The packages for people to download: built, then looked into.
echo "== packages"
scripts/package.sh >/dev/null
scripts/check-packages.sh
