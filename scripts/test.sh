#!/usr/bin/env bash
# Builds Lumwick and runs every test: the fuzz targets for a few seconds each, then the
# suite optimised (once with TMPDIR on a disk, once on a tmpfs: the two list directories in
# different orders, and a few tests need the one or the other), then under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the walk, read-ahead, fault and property tests under
# ThreadSanitizer; the Windows programs under Wine; the packages.
#
# The closing lines sum up every ctest run: each run's counts, the skipped tests with their
# reasons, and last "total: N passed, N failed, N skipped".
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

# The JUnit files of the ctest runs (scripts/test-windows.sh writes its own there too).
export LUMWICK_TEST_RESULTS="$PWD/build/test-results"
rm -rf "$LUMWICK_TEST_RESULTS"
mkdir -p "$LUMWICK_TEST_RESULTS"
stage="set-up"
junit=""
tmpfs=""
tmpfs_mounted=0
sudo=""
finish() {
  local status=$?
  if [[ $tmpfs_mounted == 1 ]]; then $sudo umount "$tmpfs" || true; fi
  [[ -z $tmpfs ]] || rm -rf "$tmpfs"
  echo "== summary"
  # A failed ctest run's failures are in its results; any other failed stage counts as one.
  if [[ $status -eq 0 || ($stage == "ctest "* && -n $junit) ]]; then
    python3 scripts/test-summary.py "$LUMWICK_TEST_RESULTS"
  else
    python3 scripts/test-summary.py "$LUMWICK_TEST_RESULTS" "$stage (status $status)"
  fi
  exit $status
}
trap finish EXIT

# ctest with its results kept for the summary: run_ctest LABEL CTEST_ARGUMENTS... A run that
# leaves no results (ctest does not say when it cannot write them) fails.
run_ctest() {
  local label=$1
  shift
  local number status=0
  number=$(find "$LUMWICK_TEST_RESULTS" -name '*.xml' | wc -l)
  junit="$LUMWICK_TEST_RESULTS/$(printf %02d $((number + 1)))-$label.xml"
  stage="ctest $label"
  ctest "$@" --output-junit "$junit" || status=$?
  [[ -s $junit ]] || {
    echo "test.sh: ctest left no results in $junit" >&2
    junit=""
    return 1
  }
  return $status
}

scripts/setup.sh

if [ "$quick" = 1 ]; then
  echo "== release"
  stage="build release"
  cmake --preset release >/dev/null
  cmake --build --preset release
  run_ctest release --preset release -j2
  exit 0
fi

stage="format"
scripts/check-format.sh

# Each fuzz target briefly, from its seeds (scripts/fuzz.sh SECONDS runs them longer).
echo "== fuzz"
stage="fuzz"
scripts/fuzz.sh 3

file_system() { stat -f -c %T "$1"; }
for preset in release sanitize thread; do
  echo "== $preset"
  stage="build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if [[ $preset != release ]]; then
    run_ctest "$preset" --preset "$preset" -j2
    continue
  fi

  # The release suite on a disk: the system's TMPDIR unless that is in memory, else a folder
  # in the build tree. Then once more on a tmpfs: /dev/shm, or one mounted for the run.
  disk=${TMPDIR:-/tmp}
  if [[ $(file_system "$disk") == tmpfs || $(file_system "$disk") == ramfs ]]; then
    disk="$PWD/build/tmp"
    mkdir -p "$disk"
  fi
  echo "== release, TMPDIR on $(file_system "$disk") ($disk)"
  TMPDIR=$disk run_ctest release-disk --preset release -j2

  if [[ $(file_system /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]]; then
    tmpfs=$(mktemp -d /dev/shm/lumwick-tests.XXXXXX)
  else
    tmpfs=$(mktemp -d "$PWD/build/tmpfs.XXXXXX")
    stage="mount a tmpfs"
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo mount -t tmpfs -o size=4g,mode=1777 lumwick-tests "$tmpfs"
    tmpfs_mounted=1
  fi
  echo "== release, TMPDIR on tmpfs ($tmpfs)"
  TMPDIR=$tmpfs run_ctest release-tmpfs --preset release -j2
  if [[ $tmpfs_mounted == 1 ]]; then $sudo umount "$tmpfs" && tmpfs_mounted=0; fi
  rm -rf "$tmpfs"
  tmpfs=""
done

# The Windows programs, under Wine.
stage="Windows programs"
scripts/test-windows.sh

# The packages for people to download: built, then looked into.
echo "== packages"
stage="packages"
scripts/package.sh >/dev/null
scripts/check-packages.sh
stage="done"
