#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and converts the bundled example with the installed program:
# the files land in bin/ and share/man/man1/, man finds the page, and transcript, status and slide are right.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail

cmake=$1
build_dir=$(realpath "$2")
source_dir=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

DESTDIR="$work/root" "$cmake" --install "$build_dir" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }
program="$work/root/usr/bin/dwg2sld"
manual="$work/root/usr/share/man/man1/dwg2sld.1"
[[ -x "$program" ]] || fail "no program at usr/bin/dwg2sld"
cmp -s "$manual" "$source_dir/docs/dwg2sld.1" || fail "usr/share/man/man1/dwg2sld.1 is not the manual page"
if command -v man >/dev/null; then
  found=$(man -M "$work/root/usr/share/man" -w dwg2sld 2>&1) || true
  [[ "$found" == "$manual" ]] || fail "man does not find the installed page: $found"
fi
((failures == 0)) || exit 1

# The run, in a folder of its own with a copy of the example.
mkdir "$work/run"
cp "$source_dir/examples/house.dwg" "$work/run/"
status=0
(cd "$work/run" && "$program" house.dwg >"$work/transcript") || status=$?
((status == 0)) || fail "exit status $status, not 0"
printf '\r\nHOUSE.DWG\r\nR14 40x30\r\n' >"$work/expected"
cmp -s "$work/transcript" "$work/expected" || fail "transcript: $(od -c "$work/transcript")"
(cd "$work/run" && ls -A) >"$work/files"
[[ "$(cat "$work/files")" == $'HOUSE.sld\nhouse.dwg' ]] || fail "files left: $(cat "$work/files")"
cmp -s "$work/run/house.dwg" "$source_dir/examples/house.dwg" || fail "the drawing was changed"

# The slide: the level 2 header of a 40 by 30 preview (0 to 199 by 0 to 149 dots) ending in the end record,
# and the release minute 14 on its modification time.
slide="$work/run/HOUSE.sld"
header=$(head -c 23 "$slide" | od -An -v -tx1 | tr -d ' \n')
[[ "$header" == "4175746f43414420536c6964650d0a1a005602c7009500" ]] || fail "slide header: $header"
size=$(stat -c %s "$slide")
((size > 33 && (size - 33) % 10 == 0)) || fail "slide of $size bytes is not a header, vectors and an end record"
[[ "$(tail -c 2 "$slide" | od -An -tx1 | tr -d ' \n')" == "00fc" ]] || fail "the slide does not end in the end record"
[[ "$(date -r "$slide" +%M)" == "14" ]] || fail "release minute $(date -r "$slide" +%M), not 14"

if ((failures)); then
  exit 1
fi
echo "installed into $work/root and converted the example"
