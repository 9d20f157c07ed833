#!/usr/bin/env bash
# Builds Lumwick optimised and measures lumwick-cli against the floor program (the least work
# a run can do: it reads every chart and renames only the charts whose state changes) on
# generated game trees of 10,000 and 100,000 charts; prints the figures and their ratios to the
# floor as Markdown tables.
#
#   scripts/bench.sh [--runs K] [--sizes N,N] [--dirs M] [--seed S] [--cold]
#   scripts/bench.sh --sizes 1000000 --dirs 20000 --runs 3    # a million charts
#   scripts/bench.sh --cold    # also from a cold cache, against the floor and the parallel
#                              # floor (drops the page cache before every run: needs root)
#   scripts/bench.sh --huge-chart-mib 1024     # a 1 GiB chart and a million-line clear.dat
#
# Options go to build/bench-rel/bench/lumwick-bench. The trees go below $TMPDIR (or /tmp)
# and are removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

build=build/bench-rel
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DLUMWICK_BENCH=ON -DLUMWICK_TESTS=OFF -DLUMWICK_GUI=OFF -DLUMWICK_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target lumwick-cli lumwick-floor lumwick-bench lumwick-bench-gen lumwick-measure >/dev/null

work="${TMPDIR:-/tmp}/lumwick-bench.$$"
trap 'rm -rf "$work"' EXIT
"$build/bench/lumwick-bench" --lumwick "$build/src/lumwick-cli" \
  --floor "$build/bench/lumwick-floor" --work "$work" "$@"
