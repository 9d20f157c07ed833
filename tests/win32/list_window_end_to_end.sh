#!/usr/bin/env bash
# Lumwick.exe's list window end to end under Xvfb and Wine, in the code page the environment's
# locale gives Wine (scripts/test-windows.sh runs it in 1252 and in 932): the context menu
# opened with a right click on the main window's background, the preview chosen from it, the
# list window found by its caption; nothing renamed; every chart shown, exported as TSV and
# as JSON Lines through the save dialog and compared byte for byte with lumwick-cli.exe's
# dry-run list of the same tree; sorted by Ctrl+2 and by clicks on the level's header, a
# third going back to the walk's order; the whole paths copied with Ctrl+A Ctrl+C; closed
# with Esc; after a run of the run button, the last run's item opens that run's list. Then, on a tree with disabled charts,
# the restore of every chart: its confirmation refused with Enter (nothing renamed), then
# accepted (every chart back), its list window; after it the last run's item opens the
# restore's list. With SCREENSHOT, the list window is saved there.
#
#   list_window_end_to_end.sh SOURCE_DIR LUMWICK_EXE LUMWICK_CLI_EXE [SCREENSHOT.png]
set -euo pipefail
source_dir=$1 exe=$2 cli=$3 screenshot=${4:-}
# shellcheck source=tests/win32/wine_window_harness.sh
. "$source_dir/tests/win32/wine_window_harness.sh"

mkdir -p "$work/app" "$work/preview/song" "$work/preview/曲" "$work/restore/song" "$work/restore/曲"
cp "$exe" "$work/app/MyTool.Exe"
# The preview's tree: a chart of each kind the list tells apart, and a name that only code
# page 932 holds; the charts' headers laid out as real ones are (Shift-JIS, CR LF, the
# titles before the level line): titled LEVEL TITLE ARTIST GENRE.
titled() {
  printf '#PLAYER 1\r\n#GENRE %s\r\n#TITLE %s\r\n#ARTIST %s\r\n#BPM 150\r\n#PLAYLEVEL %s\r\n' \
    "$4" "$2" "$3" "$1" | iconv -f UTF-8 -t CP932
}
printf 'song\\cleared.bms\r\n' >"$work/preview/clear.dat"
titled 0 "Blue Rain [EASY]" "K.Aoi" "DRUM'N'BASS" >"$work/preview/song/cleared.bms" # cleared at the easy level: to be disabled
titled 3 "Blue Rain [NORMAL]" "K.Aoi" "DRUM'N'BASS" >"$work/preview/song/uncleared.bms" # kept
titled 5 "夏祭り" "祭囃子保存会" "J-POP" >"$work/preview/song/hidden.\$\$\$"           # disabled before: to be restored
printf 'no level\r\n' >"$work/preview/song/nolevel.bms"
titled 16 "星の夜 [ANOTHER]" "藤原ミサキ" "トランス" >"$work/preview/曲/譜面.bms"
# The restore's tree: charts disabled at several levels, one of them cleared.
printf 'song\\a.bms\r\n' >"$work/restore/clear.dat"
chart 0 >"$work/restore/song/a.\$\$\$"
chart 9 >"$work/restore/song/b.\$\$\$"
chart 12 >"$work/restore/曲/譜面.\$\$\$"
chart 4 >"$work/restore/song/shown.bms"
listing_of() { (cd "$1" && find . -type f | LC_ALL=C sort); }
preview_before=$(listing_of "$work/preview")

# What the command line lists for the preview's tree, with the window's start levels.
for format in tsv json; do
  wine "$cli" --dry-run --list=$format --easy 0 --hard 17 "$(windows_path "$work/preview")" \
    >"$work/cli.$format" || fail "lumwick-cli.exe --list=$format"
done
[[ $(wc -l <"$work/cli.tsv") -eq 6 ]] || fail "CLI list: $(cat "$work/cli.tsv")"

start_xvfb

# A window by its exact caption (UTF-8), visible.
find_named() {
  found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
  [[ -n "$found" ]]
}
visible() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
# The window that has appeared since `before` was taken.
find_new() {
  found=$(comm -13 <(echo "$before") <(visible) | head -n1)
  [[ -n "$found" ]]
}
gone() { ! visible | grep -qxF "$1"; }
# Starts the program on a game directory (through its settings file).
start() {
  printf '[dir]\r\nbm98dir=%s\r\n' "$(windows_path "$1")" >"$work/app/mytool.ini"
  wine "$work/app/MyTool.Exe" >"$work/app.log" 2>&1 &
  app_pid=$!
  eventually find_named Lumwick || fail "no window appeared: $(cat "$work/app.log")"
  window=$found
}
stop() {
  wine taskkill /im MyTool.Exe >/dev/null 2>&1 || true
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "exit status $status: $(cat "$work/app.log")"
}
# The main window's context menu, from a right click on its background (below the level
# boxes, right of the check box), and an item chosen from the keyboard.
menu_item() {
  xdotool mousemove --window "$window" 300 95 click 3
  sleep 0.5
  xdotool key --delay 50 "$@" Return
}
# Exports the list window's rows through the save dialog into a file of that name.
export_to() {
  before=$(visible)
  # The export button, at the list window's bottom left (1040 x 600).
  xdotool mousemove --window "$list" 40 580 click 1
  eventually find_new || fail "no save dialog"
  [[ $(xdotool getwindowname "$found") == "一覧の書き出し" ]] || fail "dialog: $(xdotool getwindowname "$found")"
  local dialog=$found
  xdotool type --delay 5 "$(windows_path "$work/$1")"
  xdotool key Return
  eventually gone "$dialog" || fail "the save dialog did not close"
  eventually test -s "$work/$1" || fail "nothing exported to $1"
}

start "$work/preview"
menu_item Down # プレビュー...
eventually find_named "プレビュー - Mytool" || fail "no preview list: $(cat "$work/app.log")"
list=$found
[[ $(listing_of "$work/preview") == "$preview_before" ]] || fail "the preview renamed"

# Every chart: the filter box (two steps back in tab order from the rows, which have the
# focus) set to its fifth entry, one above the unmatched lines.
xdotool windowfocus --sync "$list"
xdotool key --delay 50 shift+Tab shift+Tab End Up
sleep 0.3
if [[ -n "$screenshot" ]]; then import -window "$list" "$screenshot"; fi
export_to export.tsv
cmp "$work/cli.tsv" "$work/export.tsv" || fail "TSV: $(diff "$work/cli.tsv" "$work/export.tsv")"
export_to export.jsonl
cmp "$work/cli.json" "$work/export.jsonl" ||
  fail "JSON: $(diff "$work/cli.json" "$work/export.jsonl")"

# The order from the keyboard (Ctrl+2: a click on the level's header) and from the header
# (340 to 400 across, right of the path's): each thrice, the levels up, down, then the walk's
# order again, as the export writes the rows shown.
levels_of() { tail -n +2 "$work/$1" | cut -f3 | paste -sd '|'; }
by_key() {
  xdotool windowfocus --sync "$list"
  xdotool mousemove --window "$list" 300 400 click 1 # the rows' empty space: their focus
  xdotool key ctrl+2
}
by_click() {
  xdotool mousemove --window "$list" 370 131 click 1
  sleep 0.3
}
for how in by_key by_click; do
  for step in '|0|3|5|16' '16|5|3|0|' walk; do
    "$how"
    rm -f "$work/sorted.tsv"
    export_to sorted.tsv
    if [[ $step == walk ]]; then
      cmp "$work/cli.tsv" "$work/sorted.tsv" || fail "$how, thrice: $(cat "$work/sorted.tsv")"
    else
      [[ $(levels_of sorted.tsv) == "$step" ]] || fail "$how: $(levels_of sorted.tsv), not $step"
    fi
  done
done

# Every row selected and its path copied: the whole paths in the system's form (the game
# directory as given, then the names with "\"), in walk order, as the JSON list holds them
# in UTF-8 (the TSV list holds them in the code page); Wine hands text to X with LF line ends.
printf 'stale' | xclip -selection clipboard -i
xdotool mousemove --window "$list" 300 400 click 1 # the rows' empty space: their focus
xdotool key --delay 50 ctrl+a ctrl+c
game_dir=$(windows_path "$work/preview")
sed -E 's/.*"path":"([^"]*)".*/\1/' "$work/cli.json" | while IFS= read -r path; do
  printf '%s\\%s\n' "$game_dir" "${path//\//\\}"
done >"$work/paths"
clipboard() {
  timeout 10 xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null &&
    cmp -s "$work/paths" "$work/clipboard"
}
eventually clipboard || fail "copied paths: $(od -c "$work/clipboard" | tail -4) against $(od -c "$work/paths" | tail -4)"

# The run button's run (464, 40, 75 x 25) is the window's last run: the list closed (Esc),
# the run made, the last run's item opens that run's list.
xdotool windowfocus --sync "$list"
xdotool key Escape
eventually gone "$list" || fail "Esc did not close the preview list"
xdotool mousemove --window "$window" 501 52 click 1
eventually test -e "$work/preview/song/cleared.\$\$\$" || fail "the run button did not run"
menu_item Down Down
eventually find_named "実行結果 - Mytool" || fail "no list of the run button's run"
stop

# すべての譜面を元に戻す... (the last item): Enter answers the confirmation with its
# default, Cancel, and nothing is renamed; then OK (Tab to it, space), and every chart is back.
restore_before=$(listing_of "$work/restore")
start "$work/restore"
application=$(xdotool search --name '^Mytool$' 2>/dev/null | tr '\n' '|')
find_box() {
  found=$(xdotool search --onlyvisible --name '^Mytool$' 2>/dev/null |
    grep -vxE "${application%|}" | head -n1 || true)
  [[ -n "$found" ]]
}
menu_item Up
eventually find_box || fail "no confirmation"
box=$found
xdotool key --window "$box" Return
eventually gone "$box" || fail "the confirmation did not close"
sleep 0.5
[[ $(listing_of "$work/restore") == "$restore_before" ]] || fail "renamed without consent"
menu_item Up
eventually find_box || fail "no confirmation the second time"
box=$found
xdotool key --window "$box" --delay 50 Tab space
eventually find_named "すべての譜面を元に戻した結果 - Mytool" || fail "no restore list"
restored=$(listing_of "$work/restore")
expected=$(printf '%s\n' ./clear.dat ./song/a.bms ./song/b.bms ./song/shown.bms ./曲/譜面.bms |
  LC_ALL=C sort)
[[ "$restored" == "$expected" ]] || fail "after the restore: $restored"

# The restore was this window's last run: its item opens that run's list.
restore_list=$found
xdotool mousemove --window "$restore_list" 995 580 click 1 # its close button, bottom right
eventually gone "$restore_list" || fail "the restore list did not close"
menu_item Down Down
eventually find_named "実行結果 - Mytool" || fail "no list of the last run"
stop
echo "Lumwick.exe's list window under Wine: all checks passed"
