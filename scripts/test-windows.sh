#!/usr/bin/env bash
# Builds the Windows programs and their tests with mingw-w64 and runs the tests under Wine,
# once with the ANSI code page 1252 (a C.UTF-8 locale: Wine's default) and once with code
# page 932 (a Japanese locale made in build/locale).
set -euo pipefail
cd "$(dirname "$0")/.."

# Every Wine start here without address randomisation, for the reason that
# cmake/mingw-w64-x86_64.cmake gives: the test scripts' own calls of wine inherit it.
if (((16#$(cat /proc/self/personality) & 16#40000) == 0)); then
  exec setarch "$(uname -m)" --addr-no-randomize scripts/test-windows.sh "$@"
fi

cmake --preset windows-test >/dev/null
cmake --build --preset windows-test
scripts/wine-prefix.sh start
trap 'scripts/wine-prefix.sh stop' EXIT
eval "$(scripts/wine-prefix.sh env)"

# Each run's JUnit file, for the summary of scripts/test.sh (which sets the folder).
junit() {
  [[ -n ${LUMWICK_TEST_RESULTS:-} ]] || return 0
  local number
  number=$(find "$LUMWICK_TEST_RESULTS" -name '*.xml' | wc -l)
  echo --output-junit "$LUMWICK_TEST_RESULTS/$(printf %02d $((number + 1)))-$1.xml"
}

echo "== windows-test, code page 1252"
# shellcheck disable=SC2046
LANG=C.UTF-8 LC_ALL=C.UTF-8 ctest --preset windows-test -j2 $(junit windows-1252)
echo "== windows-test, code page 932"
scripts/wine-prefix.sh start
# shellcheck disable=SC2046
LOCPATH="$LUMWICK_LOCPATH" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 ctest --preset windows-test -j2 \
  $(junit windows-932)

# The differential test: the Linux lumwick-cli (built as scripts/bench.sh builds it, with the
# tree generator) against lumwick-cli.exe on copies of the same seeded trees.
echo "== differential, Linux and Windows"
bench=build/bench-rel
cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DLUMWICK_BENCH=ON -DLUMWICK_TESTS=OFF -DLUMWICK_GUI=OFF -DLUMWICK_WERROR=ON >/dev/null
cmake --build "$bench" -j2 --target lumwick-cli lumwick-bench-gen >/dev/null
tests/win32/differential.sh "$PWD" "$bench/src/lumwick-cli" build/windows-test/src/lumwick-cli.exe \
  build/windows-test/tests/lumwick-cli-utf8.exe "$bench/bench/lumwick-bench-gen" 12 400 60
