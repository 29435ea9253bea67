#!/usr/bin/env bash
# Makes the icon's PNG sizes from zelkarin.svg (needs rsvg-convert, from
# Debian's librsvg2-bin). The PNGs are committed, so only a change of the
# drawing needs this.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" zelkarin.svg -o "zelkarin-$size.png"
done
