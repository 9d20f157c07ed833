#!/usr/bin/env bash
# Measures the Qt window's preview against lumwick-cli's dry run with its list, on one
# generated game tree (100,000 charts unless told): the time from the menu item to the
# filled list window, the CLI's time for `--dry-run --list`, each process's peak memory,
# the time to show all the window's rows sorted by path and by title, and the longest key of
# a search typed one key at a time.
#
#   scripts/bench-preview.sh [CHARTS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
charts="${1:-100000}"
runs="${2:-3}"

build=build/bench-gui
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DLUMWICK_BENCH=ON -DLUMWICK_TESTS=OFF -DLUMWICK_GUI=ON -DLUMWICK_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target lumwick-cli lumwick-preview-bench lumwick-bench-gen \
  lumwick-measure >/dev/null

work="${TMPDIR:-/tmp}/lumwick-bench-preview.$$"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
"$build/bench/lumwick-bench-gen" "$work/tree" "$charts" 5000 20260101 >/dev/null
game="$work/tree/game"
measure="$build/bench/lumwick-measure"

echo "| run | CLI dry run + list (ms) | CLI peak (MiB) | window preview (ms) | window peak (MiB) | ratio | window sort by path (ms) | by title (ms) | slowest search key (ms) |"
echo "|---|---|---|---|---|---|---|---|---|"
# One warm-up each, so that both read from the page cache.
"$measure" "$work/out" "$work/err" "$build/src/lumwick-cli" --dry-run --list=tsv --easy 3 \
  --hard 12 "$game" >/dev/null
QT_QPA_PLATFORM=offscreen "$measure" "$work/out" "$work/err" "$build/bench/lumwick-preview-bench" \
  "$game" 3 12 >/dev/null
for run in $(seq 1 "$runs"); do
  read -r cli_ns _ cli_kib cli_status < <("$measure" "$work/cli.out" "$work/cli.err" \
    "$build/src/lumwick-cli" --dry-run --list=tsv --easy 3 --hard 12 "$game")
  read -r _ _ win_kib win_status < <(QT_QPA_PLATFORM=offscreen "$measure" "$work/win.out" \
    "$work/win.err" "$build/bench/lumwick-preview-bench" "$game" 3 12)
  [[ "$cli_status" == 0 && "$win_status" == 0 ]] || { cat "$work/cli.err" "$work/win.err" >&2; exit 1; }
  read -r win_ns rows sort_ns title_sort_ns search_ns < "$work/win.out"
  lines=$(($(wc -l < "$work/cli.out") - 1))
  [[ "$rows" == "$lines" ]] || { echo "the window listed $rows charts, the CLI $lines" >&2; exit 1; }
  awk -v r="$run" -v c="$cli_ns" -v ck="$cli_kib" -v w="$win_ns" -v wk="$win_kib" -v s="$sort_ns" \
    -v t="$title_sort_ns" -v k="$search_ns" 'BEGIN {
    printf "| %d | %.0f | %.1f | %.0f | %.1f | %.2f | %.0f | %.0f | %.1f |\n", r, c / 1e6, ck / 1024, w / 1e6, wk / 1024, w / c, s / 1e6, t / 1e6, k / 1e6 }'
done
