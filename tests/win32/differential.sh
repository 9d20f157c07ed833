#!/usr/bin/env bash
# The Linux lumwick-cli and lumwick-cli.exe under Wine on copies of the same generated trees,
# in UTF-8 and in code page 932: every run must print the same report and exit code, and
# leave the same tree (names and contents); a dry run before them must report the same, list
# the same decisions for every chart (in UTF-8) and change nothing.
#
#   differential.sh SOURCE_DIR LINUX_CLI WINDOWS_CLI WINDOWS_CLI_UTF8 GENERATOR [TREES [CHARTS DIRS]]
#
# WINDOWS_CLI_UTF8 is lumwick-cli.exe as a Windows set to the UTF-8 system code page runs it.
# Each tree gets extra entries that both systems hold: names outside code page 932, full-width
# capitals, a directory named like a chart, a chart without a level, charts whose header texts
# come in Shift-JIS, UTF-8 and bytes that are text in no code page, a read-only chart, and
# links (which Wine shows as Windows shows directory links): one into the game directory, one
# back up (a loop), and two to the same pack outside it.
set -euo pipefail
source_dir=$1 linux_cli=$2 windows_cli=$3 windows_cli_utf8=$4 generator=$5
trees=${6:-12} charts=${7:-400} dirs=${8:-60}
eval "$("$source_dir/scripts/wine-prefix.sh" env)"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

chart() { printf '#PLAYER 1\r\n#TITLE t\r\n#PLAYLEVEL %s\r\n#00111:01\r\n' "$1"; }

# Names (with "/" for directories) and a digest of each file's content. A hidden chart's
# name (".$$$") with its letter case left out: a run gives a hidden chart its lowercase name
# from hidden to hidden, which Windows makes and Wine 8 takes for made while it keeps the old
# letter case (the Windows side then tells the rename as refused).
inventory() {
  (cd "$1" && { find . -mindepth 1 -printf '%y %p\n' &&
    find . -type f -print0 | xargs -0 -r md5sum; } |
    LC_ALL=C awk '{ n = split($0, part, "/"); if (part[n] ~ /\.\$\$\$$/) {
      $0 = substr($0, 1, length($0) - length(part[n])) tolower(part[n]) } print }' |
    LC_ALL=C sort)
}

runs=0
for ((seed = 1; seed <= trees; seed++)); do
  "$generator" "$work/gen" "$charts" "$dirs" "$seed" >/dev/null
  game="$work/gen/game"
  mkdir -p "$game/Extras/pack.bms" "$game/노래"
  chart 4 >"$game/Extras/Café Ä.BMS"
  chart 4 >"$game/노래/Tune.Bms"
  chart 2 >"$game/Extras/ＦＵＬＬ.BMS"
  chart 12 >"$game/Extras/pack.bms/inner.bms"
  printf '#TITLE none\r\n' >"$game/Extras/nolevel.bms"
  # Header texts as real charts hold them: Shift-JIS with CR LF and with LF alone (no level
  # line then), UTF-8 after a byte order mark on a line of its own, and bytes that are text in
  # no code page.
  printf '#PLAYER 1\r\n#GENRE \x83\x57\r\n#TITLE \x95\x5c\x8e\xa6\r\n#ARTIST DJ\r\n#PLAYLEVEL 5\r\n' \
    >"$game/Extras/sjis.bms"
  printf '#PLAYER 1\n#GENRE \x83\x57\n#TITLE \x95\x5c\x8e\xa6\n#ARTIST DJ\n#PLAYLEVEL 5\n' \
    >"$game/Extras/sjis_lf.bms"
  printf '\xef\xbb\xbf\r\n#TITLE \xe6\x9b\xb2\r\n#SUBTITLE [A]\r\n#PLAYLEVEL 6\r\n' >"$game/Extras/bom.bms"
  printf '#TITLE \x80\xff\x85\x40\r\n#ARTIST caf\xe9\r\n#PLAYLEVEL 7\r\n' >"$game/Extras/bytes.bms"
  chart 7 >"$game/Extras/locked.BMS"
  chmod a-w "$game/Extras/locked.BMS"
  ln -s ../노래 "$game/Extras/songs"
  ln -s .. "$game/노래/loop"
  ln -s ../../outside "$game/Extras/out1"
  ln -s ../../outside "$game/out2"
  printf 'EXTRAS\\CAFÉ Ä.BMS\r\nextras\\ｆｕｌｌ.bms\r\n노래\\TUNE.BMS\r\n' >>"$work/gen/clear.utf8"
  printf 'EXTRAS\\ＦＵＬＬ.BMS\r\n' | iconv -f UTF-8 -t CP932 >>"$work/gen/clear.sjis"

  for code_page in utf8 932; do
    for side in linux windows; do
      [[ -d "$work/$side" ]] && chmod -R u+w "$work/$side"
      rm -rf "${work:?}/$side"
      mkdir -p "$work/$side/outside/Pack"
      cp -a "$game" "$work/$side/game"
      chart 6 >"$work/$side/outside/Pack/Linked.BMS"
      chart 6 >"$work/$side/outside/cleared.bms"
      if [[ $code_page == utf8 ]]; then
        cp "$work/gen/clear.utf8" "$work/$side/game/clear.dat"
      else
        cp "$work/gen/clear.sjis" "$work/$side/game/clear.dat"
      fi
    done
    # A dry run first, with the list of every chart into a file: the same decisions on both
    # sides (in walk order, which is the file system's: compared sorted), and no change.
    set +e
    if [[ $code_page == utf8 ]]; then
      LC_ALL=C.UTF-8 "$linux_cli" --easy 3 --hard 9 --dry-run --list-file "$work/linux.lst" \
        "$work/linux/game" >"$work/linux.out" 2>/dev/null
      linux_code=$?
      LC_ALL=C.UTF-8 wine "$windows_cli_utf8" --easy 3 --hard 9 --dry-run \
        --list-file "Z:$work/windows.lst" "Z:$work/windows/game" >"$work/windows.out" 2>/dev/null
      windows_code=$?
    else
      LC_ALL=ja_JP.UTF-8 "$linux_cli" --easy 3 --hard 9 --dry-run --list-file "$work/linux.lst" \
        "$work/linux/game" >"$work/linux.out" 2>/dev/null
      linux_code=$?
      LOCPATH="$LUMWICK_LOCPATH" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wine "$windows_cli" \
        --easy 3 --hard 9 --dry-run --list-file "Z:$work/windows.lst" "Z:$work/windows/game" \
        >"$work/windows.out" 2>/dev/null
      windows_code=$?
    fi
    set -e
    what="tree $seed, $code_page, dry run"
    [[ $linux_code -eq 0 && $windows_code -eq 0 ]] ||
      { echo "FAIL: $what: exit codes $linux_code and $windows_code"; exit 1; }
    cmp -s "$work/linux.out" "$work/windows.out" || { echo "FAIL: $what: the reports differ"; exit 1; }
    # The list is in the terminal's encoding: UTF-8 on both sides in the UTF-8 pass; in 932 it
    # is UTF-8 on Linux (a UTF-8 locale) and Shift-JIS on Windows, so only the counts compare.
    if [[ $code_page == utf8 ]]; then
      if ! diff <(LC_ALL=C sort "$work/linux.lst") <(LC_ALL=C sort "$work/windows.lst") \
        >"$work/list.diff"; then
        echo "FAIL: $what: the lists differ"
        head -20 "$work/list.diff"
        exit 1
      fi
    else
      [[ $(wc -l <"$work/linux.lst") -eq $(wc -l <"$work/windows.lst") ]] ||
        { echo "FAIL: $what: lists of different lengths"; exit 1; }
    fi
    [[ $(wc -l <"$work/linux.lst") -gt $charts ]] || { echo "FAIL: $what: a short list"; exit 1; }
    diff <(inventory "$work/linux") <(inventory "$work/windows") >/dev/null ||
      { echo "FAIL: $what: the trees differ"; exit 1; }
    runs=$((runs + 1))

    # Three runs in a row on each copy, each with levels of its own.
    for levels in "$((seed % 5)) $((9 + seed % 7))" "16 0" "$((seed % 17)) 17"; do
      read -r easy hard <<<"$levels"
      set +e
      if [[ $code_page == utf8 ]]; then
        LC_ALL=C.UTF-8 "$linux_cli" --easy "$easy" --hard "$hard" "$work/linux/game" \
          >"$work/linux.out" 2>/dev/null
        linux_code=$?
        LC_ALL=C.UTF-8 wine "$windows_cli_utf8" --easy "$easy" --hard "$hard" "Z:$work/windows/game" \
          >"$work/windows.out" 2>/dev/null
        windows_code=$?
      else
        LC_ALL=ja_JP.UTF-8 "$linux_cli" --easy "$easy" --hard "$hard" "$work/linux/game" \
          >"$work/linux.out" 2>/dev/null
        linux_code=$?
        LOCPATH="$LUMWICK_LOCPATH" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 wine "$windows_cli" \
          --easy "$easy" --hard "$hard" "Z:$work/windows/game" >"$work/windows.out" 2>/dev/null
        windows_code=$?
      fi
      set -e
      what="tree $seed, $code_page, --easy $easy --hard $hard"
      if [[ $linux_code -ne 0 || $windows_code -ne 0 ]]; then
        echo "FAIL: $what: exit codes $linux_code (Linux) and $windows_code (Windows)"
        exit 1
      fi
      if ! cmp -s "$work/linux.out" "$work/windows.out"; then
        echo "FAIL: $what: the reports differ"
        diff <(tr -d '\r' <"$work/linux.out") <(tr -d '\r' <"$work/windows.out") || true
        exit 1
      fi
      if ! diff <(inventory "$work/linux") <(inventory "$work/windows") >"$work/tree.diff"; then
        echo "FAIL: $what: the trees differ"
        head -20 "$work/tree.diff"
        exit 1
      fi
      runs=$((runs + 1))
    done
  done
  chmod -R u+w "$work"
  rm -rf "${work:?}/gen"
done
echo "differential: $trees trees of $charts charts in $dirs directories, $runs runs on each side: equal reports and trees"
