#!/bin/sh
# The time of replacing one small slide in a library of 2 GiB (one sparse slide of nearly 2 GiB beside it), for
# each program given, beside cp of the same library: the library's unchanged bytes copied by the program.
#
# usage: [ROUNDS=3] [FOLDER=DIR] bench/library_copy.sh PROGRAM...
#   FOLDER is where the library is made (default: a fresh folder under build/); it needs 2 GiB free, since a copy
#   that does not share blocks writes them all. Needs python3 and GNU time.
set -eu
rounds=${ROUNDS:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${FOLDER:-$(mktemp -d "$here/build/library_copy.XXXXXX")}
cd "$folder"
trap 'rm -f big.slb copy.slb house.sld' EXIT
cp "$here/examples/house.dwg" house.dwg
"$1" house.dwg >/dev/null
mv HOUSE.sld house.sld
# The header, two entries (HOUSE, then BIG) and the terminator; HOUSE's slide, then BIG's: zero bytes to 2 GiB - 1.
python3 - "$(stat -c %s house.sld)" <<'PY'
import struct, sys
small = int(sys.argv[1])
size = 2**31 - 1 - 2000
head = b"AutoCAD Slide Library 1.0\r\n\x1a\0\0\0\0"
first = 32 + 3 * 36
with open("big.slb", "wb") as f:
    f.write(head + b"HOUSE".ljust(32, b"\0") + struct.pack("<I", first))
    f.write(b"BIG".ljust(32, b"\0") + struct.pack("<I", first + small) + b"\0" * 36)
    f.write(open("house.sld", "rb").read())
    f.truncate(size)
PY
echo "library: $(stat -c %s big.slb) bytes, $(du -k big.slb | cut -f1) KiB on the disk, in $folder"
for round in $(seq 1 "$rounds"); do
  for program in "$@"; do
    cp --sparse=always big.slb copy.slb
    sync
    /usr/bin/time -f "%e s  %M KiB  $program" "$program" --library copy.slb house.sld >/dev/null
  done
  rm -f copy.slb
  sync
  /usr/bin/time -f "%e s  cp" cp big.slb copy.slb
  /usr/bin/time -f "%e s  cp --reflink=auto --sparse=never" cp --reflink=auto --sparse=never big.slb copy.slb.2
  rm -f copy.slb copy.slb.2
done
