#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for SECONDS seconds (default 60).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: int_from_text clear_record play_level
#                                             chart_header profile_file text cli_args
#                                             (default: all)
#
# Each target starts from its seed corpus in fuzz/corpus/TARGET and keeps what it learns in
# build/fuzz/corpus/TARGET for the next run. An input that breaks a property or crashes is
# saved in build/fuzz/findings/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[[ $# -gt 0 ]] && shift
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(int_from_text clear_record play_level chart_header profile_file text cli_args)

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMWICK_FUZZ=ON -DLUMWICK_TESTS=OFF -DLUMWICK_GUI=OFF -DLUMWICK_WERROR=ON >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzzer}" >/dev/null

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/$target.log"
  mkdir -p "$corpus"
  if ! "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $target failed; its input is in $build/findings/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  echo "fuzz: $target ran ${seconds}s, $runs inputs, $coverage, no finding"
done
