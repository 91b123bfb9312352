#!/bin/sh
# Times many conversions three ways with hyperfine: dwg2sld --batch over all the drawings in one process, one
# dwg2sld process per drawing (xargs -n1), and the sequence program making the same drawings' system calls one
# drawing after the other in one process (--many). Prints each one's median time and drawings a second, and the
# ratios: the batch against a process per drawing (what one process saves) and against the sequence (what the
# batch's conversions cost beyond their system calls).
#
# usage: [COUNT=2000] [RUNS=5] [OPTIONS=--all-releases] [CORPUS=../shared/corpus] [TOOLS=DIR]
#          bench/batch.sh [BUILD_DIR]
#   (default build/bench, made with: cmake --preset bench && cmake --build --preset bench)
# TOOLS is the folder of the sequence program, BUILD_DIR/bench unless given (as for bench/compare.sh).
# The drawings are COUNT copies, in a temporary folder, of the real drawings (CORPUS/*.dwg) taken in turn; each
# copy's reads and writes for the sequence program are those that strace sees a conversion of its drawing make.
# OPTIONS go before the names on every conversion, e.g. OPTIONS=--all-releases for the drawings of 2004 and later.
# Needs hyperfine, strace and jq (Debian packages hyperfine, strace, jq).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
count=${COUNT:-2000}
runs=${RUNS:-5}
corpus=${CORPUS:-../shared/corpus}
options=${OPTIONS:-}  # word-split on purpose: several options may be given
program=$(realpath "$build/dwg2sld")
sequence=$(realpath "${TOOLS:-$build/bench}/dwg2sld_sequence")
for tool in hyperfine strace jq; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
ls "$corpus"/*.dwg >/dev/null 2>&1 || { echo "no drawings in $corpus" >&2; exit 1; }
corpus_path=$(realpath "$corpus")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/probe" "$work/drawings"

# sizes NAME CALL: the sizes of the calls on the file named, from calls.log.
. bench/call_sizes.sh

# Each real drawing's reads and writes: one line "FILE READS WRITES".
for drawing in "$corpus_path"/*.dwg; do
  cp "$drawing" "$work/probe/in.dwg"
  (
    cd "$work/probe"
    strace -qq -e trace=openat,read,write,close -o calls.log "$program" $options in.dwg out.sld >/dev/null
    echo "$drawing $(sizes 'in\\.dwg' read) $(sizes '\\.dwg2sld-' write)"
    rm -f in.dwg out.sld
  )
done >"$work/sources"
sources=$(wc -l <"$work/sources")

# The copies, their names for dwg2sld (names) and their lines for the sequence program (list): the slide of each
# is the one that dwg2sld derives, so that all three replace the same slides.
cd "$work/drawings"
awk -v count="$count" -v sources="$sources" '
  { file[NR - 1] = $1; reads[NR - 1] = $2; writes[NR - 1] = $3 }
  END {
    for (k = 0; k < count; ++k) {
      s = k % sources
      base = file[s]; sub(/.*\//, "", base)
      name = sprintf("d%04d_%s", k, base)
      slide = toupper(name); sub(/\.[^.]*$/, "", slide)
      print file[s], name > "copies"
      print name > "names"
      print name, slide ".sld", reads[s], writes[s] > "list"
    }
  }' "$work/sources"
while read -r source name; do cp "$source" "$name"; done <copies
rm copies
chmod u+w ./*.dwg

hyperfine -N --style none --warmup 1 --runs "$runs" --export-json times.json \
  "$program $options --batch $(tr '\n' ' ' <names)" "xargs -n1 -a names $program $options" \
  "$sequence --many list" >/dev/null
slides=$(find . -maxdepth 1 -name '*.sld' | wc -l)
[ "$slides" -eq "$count" ] || { echo "$slides slides made of $count" >&2; exit 1; }

echo "$count drawings (copies of the $sources in $corpus), options: ${options:-none}, $runs runs each"
jq -r --argjson n "$count" '
  def pad($width): tostring | " " * ($width - length) + .;
  def ms: . * 10000 | round / 10;
  def ratio: . * 100 | round / 100;
  .results as $r
  | ["dwg2sld --batch, one process", "dwg2sld, a process per drawing", "sequence --many, one process"] as $ways
  | (range(0; 3) | ($ways[.] + " " * (32 - ($ways[.] | length))) + ($r[.].median | ms | pad(8)) + "ms"
      + ($n / $r[.].median | round | pad(8)) + " drawings/s  (runs \($r[.].min | ms)-\($r[.].max | ms)ms)"),
    "batch against a process per drawing: \($r[1].median / $r[0].median | ratio) times the drawings a second",
    "batch against the sequence in one process: \($r[0].median / $r[2].median | ratio) times the time"' \
  times.json
