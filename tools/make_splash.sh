#!/usr/bin/env bash
# Draws the splash picture data/galecrest.jpg (486 x 366) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 486x366 gradient:'#1b3f7a'-'#050b1c' \
  -fill '#f2c230' -stroke black -strokewidth 2 -draw "polygon 243,40 313,160 173,160" \
  -fill black -stroke none -draw "rectangle 238,80 248,130" -draw "circle 243,145 243,139" \
  -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 44 -gravity north -annotate +0+185 'Galecrest' \
  -fill '#c8d8f0' -font DejaVu-Sans -pointsize 16 -annotate +0+245 'Severe weather alerts for the places you choose' \
  -quality 88 data/galecrest.jpg
