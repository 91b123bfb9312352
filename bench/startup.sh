#!/bin/sh
# The start-up cost of the static program: its size; the minor page faults, system calls and time of runs that
# convert nothing (no arguments, --version), beside a static program that does nothing (the floor program
# without arguments); its relocations; and the biggest pieces linked into it, by the library and the library's
# object file each comes from, beside the bytes of those pieces' functions that runs execute (callgrind's list of
# the functions of the runs that convert nothing and of the conversions of the examples, with and without
# --all-releases): what is linked and never run.
#
# usage: [RUNS=300] [TOP=25] [TOOLS=DIR] bench/startup.sh [BUILD_DIR]
#   (default build/bench, made with: cmake --preset bench && cmake --build --preset bench)
# TOOLS is the folder of the floor program, BUILD_DIR/bench unless given (as for bench/compare.sh).
# Needs GNU time, strace, hyperfine, jq and binutils (size, readelf, nm, c++filt); perf's counts when perf runs,
# the bytes run when valgrind is there.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${RUNS:-300}
top=${TOP:-25}
program=$(realpath "$build/dwg2sld")
floor=$(realpath "${TOOLS:-$build/bench}/dwg2sld_floor")
for tool in /usr/bin/time strace hyperfine jq size readelf nm c++filt; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
examples=$(realpath examples/*.dwg examples/*.dxf)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "== size of $build/dwg2sld"
size "$program" | awk -v bytes="$(stat -c %s "$program")" 'NR == 2 {
  printf "text %d, data %d, bss %d bytes; file %d bytes\n", $1, $2, $3, bytes }'

echo
echo "== runs that convert nothing (minor faults: the median of 5 runs; time: the median of $runs)"
perf_works=0
perf stat -x, -e minor-faults true >/dev/null 2>&1 && perf_works=1
printf '%-28s %12s %12s %9s %11s\n' run minor_faults perf_faults syscalls median
: >calls.txt
for run in "dwg2sld" "dwg2sld --version" "floor"; do
  case $run in
    floor) command=$floor ;;
    *) command="$program${run#dwg2sld}" ;;
  esac
  faults=$(for _ in 1 2 3 4 5; do /usr/bin/time -f %R $command 2>&1 >/dev/null | tail -1; done | median)
  perf_faults=-
  [ "$perf_works" = 1 ] &&
    perf_faults=$(perf stat -x, -r 5 -e minor-faults $command 2>&1 >/dev/null | awk -F, '/minor-faults/ { print $1 }')
  strace -c -f -o strace.txt $command >/dev/null 2>&1 || true
  syscalls=$(awk '$NF == "total" { print $(NF - 1) }' strace.txt)
  # The calls one by one: "name count" for every line of the table between its rules.
  calls=$(awk '/^-/ { rule++; next } rule == 1 { printf "%s%s %s", sep, $NF, $4; sep = ", " }' strace.txt)
  echo "$run: $calls" >>calls.txt
  hyperfine -N -i --style none --warmup 20 --runs "$runs" --export-json times.json "$command" >/dev/null 2>&1
  time=$(jq '.results[0].median' times.json)
  awk -v r="$run" -v f="$faults" -v p="$perf_faults" -v s="$syscalls" -v t="$time" \
    'BEGIN { printf "%-28s %12s %12s %9s %9.1fus\n", r, f, p, s, t * 1e6 }'
done
echo "system calls (strace -c -f):"
sed 's/^/  /' calls.txt

echo
echo "== relocations (readelf -r)"
readelf -rW "$program" | awk '$3 ~ /^R_/ { count[$3]++; all++ }
  END { printf "%d in all", all; for (type in count) printf ", %s %d", type, count[type]; print "" }'

# Every symbol that the objects define: "SYMBOL LIBRARY MEMBER" (a plain object is its own member), the
# converter's own objects first. A local name that several objects define is counted with the first.
defined() {
  nm -A --defined-only "$2" 2>/dev/null | awk -v lib="$1" '{
    n = split($1, at, ":")
    member = at[n - 1]
    if (n == 2) sub(/.*\//, "", member)
    print $NF, lib, member }'
}
{
  for object in "$build"/libdwg2sld_core.a $(find "$build/CMakeFiles/dwg2sld.dir" -name '*.o'); do
    defined dwg2sld "$object"
  done
  for archive in libpng16.a libz.a libstdc++.a libgcc_eh.a libgcc.a libm.a libc.a; do
    path=$(gcc -print-file-name="$archive")
    [ -f "$path" ] || continue
    # libm.a is a linker script that names the archives to take.
    case $(head -c 7 "$path") in
      '!<arch>') paths=$path ;;
      *) paths=$(grep -o '/[^ )]*\.a' "$path") ;;
    esac
    for each in $paths; do defined "$(basename "$each" .a)" "$each"; done
  done
} >defined.txt
# The functions that runs execute, by callgrind: the runs above, and every example converted with and without
# --all-releases.
: >ran.txt
if command -v valgrind >/dev/null; then
  ran() {
    valgrind --tool=callgrind --callgrind-out-file=calls.out --compress-strings=no --demangle=no "$@" >/dev/null 2>&1
    sed -n "s/^fn=//p" calls.out | sed "s/'[0-9]*\$//" >>ran.txt
  }
  ran "$program"
  ran "$program" --version
  for example in $examples; do
    cp "$example" "example.${example##*.}"
    ran "$program" "example.${example##*.}" example.sld
    ran "$program" --all-releases "example.${example##*.}" example.sld
  done
fi
# The program's symbols with their sizes: "SIZE LIBRARY MEMBER SYMBOL KIND", a symbol of no library "?", KIND
# "ran" for a function that ran, "code" for one that did not, "data" for the rest (tables, variables).
nm -S --defined-only "$program" | awk '
  function hex(text, value, k) {
    value = 0
    text = tolower(text)
    for (k = 1; k <= length(text); ++k) value = value * 16 + index("0123456789abcdef", substr(text, k, 1)) - 1
    return value
  }
  FILENAME == "ran.txt" { ran[$0] = 1; next }
  FILENAME == "defined.txt" { if (!($1 in lib)) { lib[$1] = $2; member[$1] = $3 } next }
  NF == 4 {
    kind = $3 ~ /^[TtWwi]$/ ? (($4 in ran) ? "ran" : "code") : "data"
    print hex($2), ($4 in lib) ? lib[$4] : "?", ($4 in lib) ? member[$4] : "?", $4, kind
  }' ran.txt defined.txt - >linked.txt
[ -s ran.txt ] && runs_known=1 || runs_known=0

echo
echo "== what is linked: the symbols' bytes (nm -S) by library and each library's biggest objects: code, the code"
echo "   of the functions that the runs executed (- without valgrind), and data"
# Sums by library ("LIBRARY -") and by object ("LIBRARY MEMBER"): "BYTES LIBRARY MEMBER CODE RAN DATA".
sums() {
  awk -v known="$runs_known" '
    { for (k = 0; k < 2; ++k) {
        key = k ? $2 " " $3 : $2 " -"
        all[key] += $1
        if ($5 != "data") code[key] += $1
        if ($5 == "ran") ran[key] += $1
        if ($5 == "data") data[key] += $1
    } }
    END { for (key in all) print all[key], key, code[key] + 0, known ? ran[key] + 0 : "-", data[key] + 0 }'
}
printf '%-36s %8s %8s %8s\n' "" code run data
sums <linked.txt | sort -k2,2 -k1,1nr | awk '
  $3 == "-" { printf "%-36s %8d %8s %8d\n", $2, $4, $5, $6; shown = 0; next }
  ++shown <= 6 { printf "    %-32s %8d %8s %8d\n", $3, $4, $5, $6 }'

echo
echo "== named groups of the libraries' objects"
printf '%-50s %8s %8s %8s\n' "" code run data
awk '
  function group(lib, member) {
    if (lib == "libstdc++" && member ~ /locale|ios|stream|facet|codecvt|ctype|monetary|numeric|messages|collate/)
      return "libstdc++ iostream and locale"
    if (lib == "libstdc++" && member ~ /demangle/) return "libstdc++ demangler (verbose terminate)"
    if (lib == "libstdc++" && member ~ /string|stdexcept/) return "libstdc++ strings and exceptions"
    if (lib == "libgcc_eh") return "libgcc_eh unwinder"
    if (lib == "libpng16" && member ~ /^pngw/) return "libpng writer"
    if (lib == "libpng16" && member ~ /^pngrtran/) return "libpng read transformations"
    if (lib == "libz" && member ~ /^(deflate|trees)\./) return "zlib deflate"
    if (lib == "libz" && member ~ /^inf/) return "zlib inflate"
    if (lib == "libc" && member ~ /printf|scanf|^strto|fpioconst|^mp|^dbl2mpn|^ldbl2mpn/)
      return "libc printf and scanf, number parsing"
    if (lib == "libc" && (member ~ /^(gconv|C-|C_name|lc-|setlocale|findlocale|loadlocale|loadarchive)/ ||
                          member ~ /^(dcigettext|loadmsgcat|localealias|plural|translit)/ ||
                          member ~ /^(wcs|wfile|wgenops|iofwide|wmem|mbrtowc|btowc|wcrtomb)/))
      return "libc locale, iconv, gettext and wide characters"
    if (lib == "libc" && member ~ /^dl-|^libc_early_init|^rtld/) return "libc dynamic loading (dlopen)"
    if (lib == "libc" && member ~ /^malloc|^arena|^morecore/) return "libc malloc"
    return ""
  }
  {
    name = group($2, $3)
    if (name == "") next
    seen[name] = 1
    if ($5 != "data") code[name] += $1
    if ($5 == "ran") ran[name] += $1
    if ($5 == "data") data[name] += $1
  }
  END { for (name in seen) printf "%-50s %8d %8s %8d\n", name, code[name], known ? ran[name] + 0 : "-", data[name] }' \
  known="$runs_known" linked.txt | sort

echo
echo "== the $top biggest symbols (ran: a function that the runs executed, code: one they did not, data)"
sort -nr linked.txt | head -n "$top" | while read -r bytes lib member symbol kind; do
  [ "$runs_known" = 1 ] || [ "$kind" = data ] || kind=code
  printf '%8d %4s  %-10s %-24s %s\n' "$bytes" "$kind" "$lib" "$member" "$(echo "$symbol" | c++filt | cut -c1-64)"
done
