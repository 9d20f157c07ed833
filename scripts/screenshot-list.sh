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

# A game whose preview at the start levels (0 and 17) changes a few charts.
game="$work/BM98"
chart() { mkdir -p "$(dirname "$game/$1")"; printf '#TITLE x\r\n#PLAYLEVEL %s\r\n' "$2" >"$game/$1"; }
chart "songs/星の夜/normal.bms" 0
chart "songs/星の夜/hyper.\$\$\$" 7
chart "songs/星の夜/another.bms" 12
chart "songs/Blue Rain/easy.bms" 0
chart "songs/Blue Rain/hard.\$\$\$" 9
chart "songs/Blue Rain/extra.bms" 16
chart "songs/夏祭り/light.bms" 2
chart "songs/夏祭り/maniac.\$\$\$" 14
printf 'songs\\星の夜\\normal.bms\r\nsongs\\Blue Rain\\easy.bms\r\nsongs\\古い曲\\old.bms\r\n' \
  >"$game/clear.dat"

# The settings file beside the executable fills the directory box.
cp "$binary" "$work/lumwick"
printf '[dir]\nbm98dir=%s\n' "$game" >"$work/lumwick.ini"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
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
