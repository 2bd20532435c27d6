#!/usr/bin/env bash
# Renders the program icon's PNG sizes from its scalable drawing (needs ImageMagick).
# The PNGs are kept in the repository; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"
for s in 16 24 32 48 64 128 256; do
  mkdir -p "${s}x${s}"
  convert -background none -density $((s * 72 * 4 / 128)) org.zorvek.Zorvek.svg \
    -resize "${s}x${s}" -depth 8 "PNG32:${s}x${s}/org.zorvek.Zorvek.png"
done
