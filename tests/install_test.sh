#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and converts the bundled example with the installed program:
# the files land in bin/, share/man/man1/ and share/doc/dwg2sld/, the manual page and the changelog compressed
# as Debian has them, man finds the page, and transcript, status and slide are right. Then packs the build with
# cpack and checks the Debian package: its files and their modes, its Depends, and lintian's verdict (that part
# is left out, with a note, where cpack, dpkg-deb or lintian is missing, or dpkg-shlibdeps for a dynamically
# linked program).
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
manual="$work/root/usr/share/man/man1/dwg2sld.1.gz"
docs="$work/root/usr/share/doc/dwg2sld"
[[ -x "$program" ]] || { echo "FAIL: no program at usr/bin/dwg2sld"; exit 1; }

# Exactly these files; the lintian overrides only with the statically linked program.
needs=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
static=0
[[ -n "$needs" ]] || static=1
expected_files=(usr/bin/dwg2sld usr/share/doc/dwg2sld/changelog.gz usr/share/doc/dwg2sld/copyright
                usr/share/man/man1/dwg2sld.1.gz)
((static)) && expected_files+=(usr/share/lintian/overrides/dwg2sld)
(cd "$work/root" && find . -type f -printf '%P\n' | sort) >"$work/installed"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected_files"
cmp -s "$work/installed" "$work/expected_files" ||
  fail "installed files: $(diff "$work/expected_files" "$work/installed" | grep '^[<>]' | tr '\n' ' ')"

# The manual page and the changelog as gzip -9n writes them: no name, no time stamp, best compression (the header
# bytes 1f 8b, method 8, no flags, time 0, extra flags 2), and the manual page unpacks to docs/dwg2sld.1.
for gz in "$manual" "$docs/changelog.gz"; do
  [[ -f "$gz" ]] || continue
  header=$(head -c 9 "$gz" | od -An -tx1 | tr -d ' \n')
  [[ "$header" == 1f8b08000000000002 ]] || fail "${gz#"$work/root/"} is not compressed by gzip -9n: header $header"
done
gzip -dc "$manual" 2>/dev/null | cmp -s - "$source_dir/docs/dwg2sld.1" ||
  fail "usr/share/man/man1/dwg2sld.1.gz does not unpack to the manual page"
if command -v man >/dev/null; then
  found=$(man -M "$work/root/usr/share/man" -w dwg2sld 2>&1) || true
  [[ "$found" == "$manual" ]] || fail "man does not find the installed page: $found"
fi

# The changelog's newest entry is the program's own version; the copyright, in Debian's machine-readable format,
# carries LICENSE's copyright holder and permission text.
version=$("$program" --version | cut -d' ' -f2)
entry=$(gzip -dc "$docs/changelog.gz" 2>/dev/null | head -n 1) || true
[[ "$entry" == "dwg2sld ($version) "* ]] || fail "changelog's newest entry is not version $version: $entry"
copyright="$docs/copyright"
[[ "$(head -n 1 "$copyright")" == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "usr/share/doc/dwg2sld/copyright is not in the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holder" "$copyright" || fail "copyright does not name \"$holder\""
sed -n '/^Permission/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /' >"$work/licence_text"
sed -n '/^ Permission/,$p' "$copyright" | cmp -s - "$work/licence_text" ||
  fail "copyright does not carry the licence text of LICENSE"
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

((failures == 0)) || exit 1
echo "installed into $work/root and converted the example"

# The Debian package of the same build, packed into the temporary folder.
runnable() {
  local path
  path=$(command -v "$1") && [[ -x "$path" ]] && echo "$path" || true
}
cpack="$(dirname "$cmake")/cpack"
[[ -x "$cpack" ]] || cpack=$(runnable cpack)
needed=("cpack:$cpack" "dpkg-deb:$(runnable dpkg-deb)" "lintian:$(runnable lintian)")
((static)) || needed+=("dpkg-shlibdeps (dpkg-dev):$(runnable dpkg-shlibdeps)")
for tool in "${needed[@]}"; do
  if [[ -z "${tool#*:}" ]]; then
    echo "package not checked: ${tool%%:*} is missing"
    exit 0
  fi
done
"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/deb/*.deb)
((${#debs[@]} == 1)) && [[ -f "${debs[0]}" ]] ||
  { cat "$work/cpack.log"; echo "FAIL: cpack made no single .deb"; exit 1; }
deb=${debs[0]}

# The package's files are the installed ones, owned by root; folders and the program 0755, all else 0644.
dpkg-deb -c "$deb" >"$work/contents"
while read -r mode owner _ _ _ path; do
  path=${path#./}
  case $mode in
    d*) want=drwxr-xr-x ;;
    *) [[ "$path" == usr/bin/dwg2sld ]] && want=-rwxr-xr-x || want=-rw-r--r-- ;;
  esac
  [[ "$mode" == "$want" ]] || fail "$path in the package has mode $mode, not $want"
  [[ "$owner" == root/root ]] || fail "$path in the package is owned by $owner"
done <"$work/contents"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | sort >"$work/packed"
cmp -s "$work/packed" "$work/installed" ||
  fail "packed files: $(diff "$work/installed" "$work/packed" | grep '^[<>]' | tr '\n' ' ')"

# A dynamically linked program declares the packages of its libraries; the static one needs none.
depends=$(dpkg-deb -f "$deb" Depends)
if ((static)); then
  [[ -z "$depends" ]] || fail "the static program's package depends on: $depends"
else
  packages=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
  for pair in libc.so:libc6 libstdc++.so:libstdc++6 libdeflate.so:libdeflate0 libz.so:zlib1g; do
    if grep -qF "${pair%%:*}" <<<"$needs" && ! grep -qxF "${pair#*:}" <<<"$packages"; then
      fail "the program needs ${pair%%:*} but the package does not depend on ${pair#*:}: Depends: $depends"
    fi
  done
fi

# lintian, with the overrides the package carries, finds no error and no warning.
lintian_status=0
lintian "$deb" >"$work/lintian" 2>"$work/lintian.err" || lintian_status=$?
if ((lintian_status > 1)); then
  fail "lintian ended with status $lintian_status: $(cat "$work/lintian.err")"
elif grep -q '^[EW]:' "$work/lintian"; then
  fail "lintian: $(cat "$work/lintian")"
fi
((failures == 0)) || exit 1
echo "packed $(basename "$deb"): $(wc -l <"$work/packed") files, lintian clean"
