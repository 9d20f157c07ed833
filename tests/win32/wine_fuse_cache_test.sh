#!/usr/bin/env bash
# lumwick-cli.exe under Wine on a FAT32 drive that Linux mounts with fusefat, reached through
# Wine's drive Z: and through drive letters of its own: Wine names such a volume "NTFS", yet
# its file numbers are handed out afresh at each mount and its change time is its
# modification time, so the level cache must not take a level from an earlier run there. A
# chart copied over another with its times kept, at its size, is decided by its new level.
# Exits 77 (skipped) where the image cannot be made or mounted.
#
#   wine_fuse_cache_test.sh SOURCE_DIR LUMWICK_CLI_EXE
set -euo pipefail
source_dir=$1 exe=$2
eval "$("$source_dir/scripts/wine-prefix.sh" env)"
skip() {
  echo "SKIP: $1"
  exit 77
}
[[ -r /dev/fuse && -w /dev/fuse ]] || skip "no /dev/fuse to use here"
if ! command -v mkfs.vfat >/dev/null || ! command -v fusefat >/dev/null; then
  skip "no mkfs.vfat or fusefat here"
fi

work=$(mktemp -d)
mnt=$work/mnt drives=() daemon=""
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  for drive in "${drives[@]}"; do rm -f "$WINEPREFIX/dosdevices/$drive"; done
  if [[ -n $daemon ]]; then
    umount "$mnt" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true  # it may write the image for a moment after the unmount
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$mnt"
truncate -s 64M "$work/fat.img"
mkfs.vfat -F 32 "$work/fat.img" >/dev/null 2>&1 || skip "cannot make a FAT32 image here"
fusefat -f -o rw+ "$work/fat.img" "$mnt" >/dev/null 2>&1 &
daemon=$!
for _ in $(seq 100); do
  mountpoint -q "$mnt" && break
  kill -0 "$daemon" 2>/dev/null || break
  sleep 0.05
done
mountpoint -q "$mnt" || skip "cannot mount a FAT32 image with fusefat here"

# Drive letters of their own: one for the mounted drive, as Wine gives a USB drive one, and
# one for a folder on it.
for letter in q r s t u v w x y; do
  [[ ${#drives[@]} -lt 2 ]] || break
  if [[ ! -e "$WINEPREFIX/dosdevices/$letter:" && ! -L "$WINEPREFIX/dosdevices/$letter:" ]]; then
    drives+=("$letter:")
  fi
done
[[ ${#drives[@]} == 2 ]] || skip "no two drive letters free in the Wine prefix"
mkdir "$mnt/g"
ln -s "$mnt" "$WINEPREFIX/dosdevices/${drives[0]}"
ln -s "$mnt/g" "$WINEPREFIX/dosdevices/${drives[1]}"
games=("Z:$mnt/g" "${drives[0]^^}\\g" "${drives[1]^^}\\")

failures=0
# Two folders of charts of one size, every level one digit, all dated alike (a tree copied
# with its times, or unpacked from an archive).
for folder in 0 1; do
  mkdir -p "$mnt/g/f$folder"
  for chart in 0 1 2 3 4 5; do
    printf '#PLAYER 1\r\n#PLAYLEVEL %s\r\n#00111:01\r\n' $(((folder * 5 + chart * 7) % 9 + 1)) \
      >"$mnt/g/f$folder/c$chart.bms"
  done
done
printf 'f0\\c1.bms\r\nf1\\c2.bms\r\n' >"$mnt/g/clear.dat"
touch -d @1700000000 "$mnt"/g/f*/*.bms

for game in "${games[@]}"; do
  # The cache learns every chart: a real run that renames nothing.
  wine "$exe" --easy -1 --hard 99 --no-report "$game" >/dev/null
done
# f0/c2 (level 6, hidden by --hard 6) becomes f1/c1 (level 4, shown), its size and times as
# they were.
cp --preserve=timestamps "$mnt/g/f1/c1.bms" "$mnt/g/f0/c2.bms"
for game in "${games[@]}"; do
  cached=$(wine "$exe" --easy 5 --hard 6 --dry-run --list "$game" | tr -d '\r')
  read_all=$(wine "$exe" --easy 5 --hard 6 --dry-run --list --no-cache "$game" | tr -d '\r')
  row=$(grep -P '^chart\tf0/c2\.bms\t' <<<"$read_all" | cut -f3)
  if [[ $row != 4 ]]; then
    echo "FAIL: $game: the copied chart's level without the cache: expected [4], got [$row]"
    failures=$((failures + 1))
  elif [[ $cached != "$read_all" ]]; then
    echo "FAIL: $game: the list with the cache differs from the one without it:"
    diff <(echo "$read_all") <(echo "$cached") || true
    failures=$((failures + 1))
  else
    echo "ok: $game: the list with the cache is the one without it"
  fi
done
exit $((failures > 0))
