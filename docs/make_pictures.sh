#!/usr/bin/env bash
# Makes docs/house.png, the bundled example's preview beside its slide as sldtoppm draws it, and prints the
# session of the conversion that the README quotes.
# Usage: docs/make_pictures.sh [PROGRAM [PICTURE]]   (defaults: build/release/dwg2sld, docs/house.png); needs netpbm.
set -euo pipefail

docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
program=$(realpath "${1:-$root/build/release/dwg2sld}")
picture=$(realpath "${2:-$docs/house.png}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A little-endian unsigned field of the drawing: file, offset, size in bytes (1, 2 or 4).
field() {
  od -An -v -tu1 -j "$2" -N "$3" "$1" | awk '{ for (i = NF; i >= 1; i--) v = v * 256 + $i } END { print v + 0 }'
}
le32() {
  local v=$1
  printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $((v >> 8 & 255)))"
  printf "\\x$(printf %02x $((v >> 16 & 255)))\\x$(printf %02x $((v >> 24 & 255)))"
}

cp "$root/examples/house.dwg" "$work/"
cd "$work"

# The conversion, shown as the README quotes it (line ends without their carriage returns).
echo '$ dwg2sld house.dwg'
status=0
"$program" house.dwg | tr -d '\r' || status=$?
echo '$ echo $?'
echo "$status"

# The preview bitmap: the image seeker at byte 13 points to the preview directory (a 16-byte sentinel, a 4-byte
# size, a 1-byte entry count, then 9-byte entries of kind, start and size); kind 2 is the bitmap, a BMP without
# its 14-byte file header.
seeker=$(field house.dwg 13 4)
count=$(field house.dwg $((seeker + 20)) 1)
start=0 size=0
for ((i = 0; i < count; i++)); do
  entry=$((seeker + 21 + 9 * i))
  if (($(field house.dwg "$entry" 1) == 2)); then
    start=$(field house.dwg $((entry + 1)) 4)
    size=$(field house.dwg $((entry + 5)) 4)
  fi
done
((size > 0)) || { echo "house.dwg lists no bitmap preview" >&2; exit 1; }
header_size=$(field house.dwg "$start" 4)
colors=$(field house.dwg $((start + 32)) 4)
((colors > 0)) || colors=256
# The file header: "BM", the file's size, two reserved words, and where the pixels start.
{
  printf 'BM'
  le32 $((14 + size))
  le32 0
  le32 $((14 + header_size + 4 * colors))
  tail -c +$((start + 1)) house.dwg | head -c "$size"
} >preview.bmp

# Both at the slide's size (5 dots a pixel), side by side with a white gap, then doubled for the page.
bmptopnm -quiet preview.bmp | pamscale -quiet -nomix 5 >preview.ppm
sldtoppm -quiet HOUSE.sld >slide.ppm
height=$(pamfile preview.ppm | awk '{ print $6 }')
ppmmake white 20 "$height" >gap.ppm
pnmcat -quiet -white -lr preview.ppm gap.ppm slide.ppm | pamscale -quiet -nomix 2 | pnmtopng -quiet >"$picture"
echo "wrote $picture" >&2
