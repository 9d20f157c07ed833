#!/usr/bin/env bash
# Makes a PNG of the window under Xvfb, with a game directory filled in.
# usage: scripts/screenshot.sh [LUMWICK_BINARY] [OUTPUT_PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/release/src/lumwick}")
output=$(realpath -m "${2:-docs/screenshot.png}")

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The settings file beside the executable fills the directory box.
cp "$binary" "$work/lumwick"
printf '[dir]\nbm98dir=/home/player/BM98\n' >"$work/lumwick.ini"

Xvfb -displayfd 3 -screen 0 800x300x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

QT_QPA_PLATFORM=xcb "$work/lumwick" &
app_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Lumwick$' 2>/dev/null | head -n1 || true)
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 0.5  # let the first paint reach the server
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "screenshot: wrote $output"
