#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the programs, the desktop
# entry, the AppStream metadata, the icons, the manual pages and the completion land where
# desktops, man and bash look for them.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
status=0
for file in bin/lumwick bin/lumwick-cli share/applications/lumwick.desktop \
  share/metainfo/io.github.lumwick.lumwick.metainfo.xml \
  share/man/man1/lumwick.1.gz share/man/man1/lumwick-cli.1.gz \
  share/bash-completion/completions/lumwick-cli \
  share/icons/hicolor/scalable/apps/lumwick.svg \
  share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/lumwick.png; do
  if [[ ! -s "$prefix/$file" ]]; then
    echo "FAIL: $file is missing" >&2
    status=1
  fi
done
for program in bin/lumwick bin/lumwick-cli; do
  [[ -x "$prefix/$program" ]] || { echo "FAIL: $program is not executable" >&2; status=1; }
done
entry="$prefix/share/applications/lumwick.desktop"
for line in '[Desktop Entry]' 'Type=Application' 'Name=Lumwick' 'Exec=lumwick' 'Icon=lumwick'; do
  grep -qxF "$line" "$entry" || { echo "FAIL: no '$line' in the desktop entry" >&2; status=1; }
done
for size in 16 32 48 64 128 256; do
  actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/lumwick.png")
  [[ $actual == "${size}x${size}" ]] || { echo "FAIL: the ${size}px icon is $actual" >&2; status=1; }
done
[[ $status -eq 0 ]] && echo "1 passed, 0 failed"
exit $status
