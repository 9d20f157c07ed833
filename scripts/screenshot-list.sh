#!/usr/bin/env bash
# Makes a PNG of the list window under Xvfb: the real program, a small game tree, a right-click
# on the window's background and the menu's first item (the preview).
# usage: scripts/screenshot-list.sh [LUMWICK_BINARY] [OUTPUT_PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/release/src/lumwick}")
output=$(realpath -m "${2:-docs/screenshot-list.png}")

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A game whose preview at the start levels (0 and 17) changes a few charts. Each chart's
# header is laid out as real charts are (Shift-JIS, CR LF, the titles before the level line):
# chart PATH LEVEL TITLE SUBTITLE ARTIST GENRE (an empty subtitle: no such line).
game="$work/BM98"
chart() {
  mkdir -p "$(dirname "$game/$1")"
  {
    printf '#PLAYER 1\r\n#GENRE %s\r\n#TITLE %s\r\n' "$6" "$3"
    if [[ -n "$4" ]]; then printf '#SUBTITLE %s\r\n' "$4"; fi
    printf '#ARTIST %s\r\n#BPM 150\r\n#PLAYLEVEL %s\r\n' "$5" "$2"
  } | iconv -f UTF-8 -t CP932 >"$game/$1"
}
chart "songs/星の夜/normal.bms" 0 "星の夜" "[NORMAL]" "藤原ミサキ" "トランス"
chart "songs/星の夜/hyper.\$\$\$" 7 "星の夜" "[HYPER]" "藤原ミサキ" "トランス"
chart "songs/星の夜/another.bms" 12 "星の夜" "[ANOTHER]" "藤原ミサキ" "トランス"
chart "songs/Blue Rain/easy.bms" 0 "Blue Rain" "-easy-" "K.Aoi" "DRUM'N'BASS"
chart "songs/Blue Rain/hard.\$\$\$" 9 "Blue Rain" "-hard-" "K.Aoi" "DRUM'N'BASS"
chart "songs/Blue Rain/extra.bms" 16 "Blue Rain" "-extra-" "K.Aoi" "DRUM'N'BASS"
chart "songs/夏祭り/light.bms" 2 "夏祭り (LIGHT)" "" "祭囃子保存会" "J-POP"
chart "songs/夏祭り/maniac.\$\$\$" 14 "夏祭り (MANIAC)" "" "祭囃子保存会" "J-POP"
printf 'songs\\星の夜\\normal.bms\r\nsongs\\Blue Rain\\easy.bms\r\nsongs\\古い曲\\old.bms\r\n' \
  >"$game/clear.dat"

# The settings file beside the executable fills the directory box.
cp "$binary" "$work/lumwick"
printf '[dir]\nbm98dir=%s\n' "$game" >"$work/lumwick.ini"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

find_window() {
  local name=$1 found=""
  for _ in $(seq 100); do
    found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1 || true)
    [[ -n "$found" ]] && break
    sleep 0.1
  done
  echo "$found"
}

QT_QPA_PLATFORM=xcb "$work/lumwick" &
app_pid=$!
window=$(find_window '^Lumwick$')
[[ -n "$window" ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 0.5
# The background right of the check box, then the menu's first item.
xdotool mousemove --window "$window" 400 92 click 3
sleep 0.5
xdotool key Down Return
list=$(find_window '^プレビュー')
[[ -n "$list" ]] || { echo "screenshot: the list window did not appear" >&2; exit 1; }
sleep 0.5  # let the first paint reach the server
mkdir -p "$(dirname "$output")"
import -window "$list" "$output"
echo "screenshot: wrote $output"
