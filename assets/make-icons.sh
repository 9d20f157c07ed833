#!/usr/bin/env bash
# Renders the PNG icons from lumwick.svg (needs ImageMagick). The PNGs are committed, so the
# build does not need this.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  convert -background none -density 96 lumwick.svg -resize "${size}x${size}" -depth 8 \
    "lumwick-$size.png"
done
# The Windows program's icon: 32 x 32 in 16 colours, as the window's resources want it, with
# a 16 x 16 beside it for small places.
convert lumwick-32.png -colors 16 -type Palette ico32.bmp
convert lumwick-16.png -colors 16 -type Palette ico16.bmp
convert ico32.bmp ico16.bmp lumwick.ico
rm ico32.bmp ico16.bmp
