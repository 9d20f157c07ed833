#!/usr/bin/env bash
# Builds Lumwick and runs every test: the fuzz targets for a few seconds each, then the
# suite once optimised and once under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the walk, read-ahead, fault and property tests under ThreadSanitizer.
#
# scripts/test.sh --quick builds the optimised preset and runs its tests only, for the loop of
# editing and testing.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 64
    ;;
esac

scripts/setup.sh

if [ "$quick" = 1 ]; then
  echo "== release"
  cmake --preset release >/dev/null
  cmake --build --preset release
  ctest --preset release -j2
  exit 0
fi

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
