#!/usr/bin/env bash
# Renders the PNG icons from lumwick.svg (needs ImageMagick). The PNGs are committed, so the
# build does not need this.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  convert -background none -density 96 lumwick.svg -resize "${size}x${size}" -depth 8 \
    "lumwick-$size.png"
done
