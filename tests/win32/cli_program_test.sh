#!/usr/bin/env bash
# lumwick-cli.exe as a program under Wine: the wide command line in code page 932, the report
# byte for byte, exit codes, messages as Shift-JIS bytes into a pipe and as text on a console.
#
#   cli_program_test.sh SOURCE_DIR LUMWICK_CLI_EXE LUMWICK_CLI_UTF8_EXE
set -euo pipefail
source_dir=$1 exe=$2 exe_utf8=$3
eval "$("$source_dir/scripts/wine-prefix.sh" env)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
chart() { printf '#PLAYER 1\r\n#TITLE t\r\n#PLAYLEVEL %s\r\n#00111:01\r\n' "$1"; }
report_line() { tr -d '\r' <"$1" | sed -n "$(($2 + 2))p"; }
ja() { LOCPATH="$LUMWICK_LOCPATH" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 "$@"; }

# Code page 932: a Japanese game directory on the command line, a clear.dat in Shift-JIS.
mkdir -p "$work/曲/ソフト表"
chart 1 >"$work/曲/Ａ.BMS"
chart 1 >"$work/曲/ソフト表/譜面.bms"
printf 'ソフト表\\譜面.bms\r\n' | iconv -f UTF-8 -t CP932 >"$work/曲/clear.dat"
set +e
ja wine "$exe" --easy 1 --hard 1 "Z:$work/曲" >"$work/out" 2>"$work/err"
code=$?
set -e
check "exit code, code page 932" 0 "$code"
check "report size" 188 "$(stat -c %s "$work/out")"
check "level 1 line" "$(printf '1\t2\t1\t2')" "$(report_line "$work/out" 1)"
check "the full-width name, lowercased" yes "$([[ -f "$work/曲/ａ.\$\$\$" ]] && echo yes)"
check "the cleared chart below a name ending in 0x5C" yes \
  "$([[ -f "$work/曲/ソフト表/譜面.\$\$\$" ]] && echo yes)"
check "nothing on standard error" "" "$(cat "$work/err")"
# Its list: in code page 932, where ソ and 表 end in the byte of a backslash, which is part of
# the character and no backslash to escape.
ja wine "$exe" --dry-run --list "Z:$work/曲" >"$work/list"
check "a name ending in 0x5C in the list, code page 932" \
  "$(printf 'ソフト表/譜面.$$$\n' | iconv -f UTF-8 -t CP932 | od -An -tx1)" \
  "$(LC_ALL=C grep -a '^chart' "$work/list" | LC_ALL=C cut -f2 | LC_ALL=C grep -a '/' | od -An -tx1)"

# A notice into a pipe: the code page's bytes.
set +e
ja wine "$exe" "Z:$work/無い" 2>"$work/err" >/dev/null
code=$?
set -e
check "exit code of a missing directory" 1 "$code"
check "the notice in Shift-JIS" "$(printf '指定されたディレクトリは存在しません\n' | iconv -f UTF-8 -t CP932 | od -An -tx1)" \
  "$(od -An -tx1 <"$work/err")"

# The same notice on a console: wide text, which Wine shows in the terminal's UTF-8. `script`
# gives the program a terminal.
script -qec "env LOCPATH=$LUMWICK_LOCPATH LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wine '$exe' 'Z:$work/無い'" \
  /dev/null >"$work/console" </dev/null || true
check "the notice on a console" yes \
  "$(grep -q '指定されたディレクトリは存在しません' "$work/console" && echo yes)"

# Arguments reach the run's code page unchanged, or not at all, whatever the system's code
# page: on code page 1252 a Japanese game directory works with --code-page 932, and
# full-width digits are never taken for the number they look like.
mkdir -p "$work/ゲーム5/BM98 データ/曲"
chart 3 >"$work/ゲーム5/BM98 データ/曲/譜面.bms"
printf '曲\\譜面.bms\r\n' | iconv -f UTF-8 -t CP932 >"$work/ゲーム5/BM98 データ/clear.dat"
set +e
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine "$exe" --code-page 932 --easy 5 --no-report \
  "Z:$work/ゲーム5/BM98 データ" >"$work/out" 2>"$work/err"
code=$?
set -e
check "exit code, --code-page 932 on code page 1252" 0 "$code"
check "nothing on standard error, --code-page 932" "" "$(cat "$work/err")"
check "the cleared chart below the Japanese directory" yes \
  "$([[ -f "$work/ゲーム5/BM98 データ/曲/譜面.\$\$\$" ]] && echo yes)"
# On code page 1252 with --code-page 932, names are never "?": the list, into a pipe and into a
# file, and the messages into a pipe are in code page 932, as on a system of that code page
# (where ソ and 表 end in the byte of a backslash), and a console shows them as text.
game="$work/ゲーム1252/BM98 曲"
names=(ソ/表.bms ソ/譜面.bms 曲一/a.bms 曲二/a.bms 二.bms 三.bms 拒否.bms 拒否.\$\$\$)
for name in "${names[@]}"; do
  mkdir -p "$(dirname "$game/$name")"
  chart 16 >"$game/$name"
done
printf '' >"$game/clear.dat"
sjis() { iconv -f UTF-8 -t CP932; }
set +e
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine "$exe" --code-page 932 --hard 9 --dry-run --list "Z:$game" \
  >"$work/piped" 2>"$work/err"
code=$?
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine "$exe" --code-page 932 --hard 9 --dry-run --list-file "Z:$work/list.tsv" \
  "Z:$game" >/dev/null 2>/dev/null
set -e
check "exit code, a list with --code-page 932 on code page 1252" 0 "$code"
expected_paths=$(printf '%s\n' "${names[@]}" | sjis | LC_ALL=C sort)
list_paths() { LC_ALL=C grep -a '^chart' "$1" | LC_ALL=C cut -f2 | LC_ALL=C sort; }
check "the list's names into a pipe, in code page 932" "$expected_paths" "$(list_paths "$work/piped")"
check "the list's names into a file, in code page 932" "$expected_paths" \
  "$(list_paths "$work/list.tsv")"
check "every row's name told apart" "${#names[@]}" "$(list_paths "$work/piped" | uniq | wc -l)"
check "no ? in the list" 0 "$(LC_ALL=C grep -ac '?' "$work/piped" || true)"
# The refused disable of 拒否.bms (拒否.$$$ holds its name) names both in code page 932.
refused="a run would not rename Z:$game\\拒否.bms to Z:$game\\拒否.\$\$\$"
check "the refused rename into a pipe, in code page 932" 1 \
  "$(LC_ALL=C grep -acF "$(printf 'lumwick-cli: %s' "$refused" | sjis)" "$work/err" || true)"
check "no ? in the messages" 0 "$(LC_ALL=C grep -ac '?' "$work/err" || true)"
# Wine draws a console with escape sequences, and moves the cursor over blanks: those are
# taken out of what it showed and of what is looked for. A wide terminal keeps lines whole.
script -qec "stty cols 1000; env LANG=C.UTF-8 LC_ALL=C.UTF-8 wine '$exe' --code-page 932 --hard 9 \
  --dry-run --no-report 'Z:$game'" /dev/null </dev/null |
  sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/ //g' >"$work/console" || true
check "the refused rename on a console" 1 "$(grep -cF "${refused// /}" "$work/console" || true)"
check "no ? on the console" 0 "$(grep -c '?' "$work/console" || true)"

# A cleared level-13 chart: an easy level of 12 keeps it, text that is no number (16) hides
# it, and bad usage renames nothing.
mkdir -p "$work/fw"
chart 13 >"$work/fw/b.bms"
printf 'b.bms\r\n' >"$work/fw/clear.dat"
# (The fields after the new name: no level note, the title "t", no subtitle, artist or genre.)
kept=$'chart\tb.bms\t13\tyes\tenabled\tenabled\tkept\t\t\t\tt\t\t\t'
set +e
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine "$exe" --easy １２ --dry-run --list "Z:$work/fw" >"$work/out" 2>&1
set -e
check "full-width digits on code page 1252 are not 12" no \
  "$(grep -qxF "$kept" "$work/out" && echo yes || echo no)"
set +e
ja wine "$exe" --easy １２ --dry-run --list "Z:$work/fw" >"$work/out" 2>"$work/err"
code=$?
set -e
check "exit code, full-width digits on code page 932" 0 "$code"
check "full-width digits on code page 932 count as 16" \
  $'chart\tb.bms\t13\tyes\tenabled\tdisabled\tcleared-at-or-below-easy\t\tb.$$$\t\tt\t\t\t' \
  "$(sed -n 2p "$work/out")"

# Bad usage, and the UTF-8 system code page.
set +e
wine "$exe" >/dev/null 2>&1
code=$?
set -e
check "exit code of bad usage" 64 "$code"
set +e
wine "$exe" --help >/dev/full 2>/dev/null
code=$?
set -e
check "exit code of a report that cannot be written" 2 "$code"
mkdir -p "$work/utf8/노래"
chart 3 >"$work/utf8/노래/Tune.BMS"
printf '노래\\tune.bms\r\n' >"$work/utf8/clear.dat"
LANG=C.UTF-8 LC_ALL=C.UTF-8 wine "$exe_utf8" --easy 3 "Z:$work/utf8" >"$work/out"
check "level 3 line, UTF-8" "$(printf '3\t1\t1\t1')" "$(report_line "$work/out" 3)"
check "a Hangul folder's chart in UTF-8" yes "$([[ -f "$work/utf8/노래/tune.\$\$\$" ]] && echo yes)"

[[ $failures -eq 0 ]]
