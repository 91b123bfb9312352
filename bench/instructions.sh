#!/bin/sh
# Counts the instructions of one in-process conversion of each benchmark drawing with callgrind: the whole
# conversion (RunConverter) and the run extraction alone (ExtractRuns), for the fast extraction and for the plain
# reference sweep linked in its place; the same for a PNG drawing converted with --all-releases; then the run
# extraction alone of each canvas larger than a classic preview of 65535 pixels. Instruction counts do not vary
# from run to run.
#
# usage: bench/instructions.sh [BUILD_DIR]   (default build/bench, made with: cmake --preset bench && cmake --build --preset bench)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
fast=$build/bench/count_instructions
reference=$build/bench/count_instructions_reference
for program in "$fast" "$reference"; do
  [ -x "$program" ] || { echo "missing $program: build with cmake --preset bench && cmake --build --preset bench" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

# Instructions executed inside the named function and everything it calls; with a fourth argument, less what
# the in-memory platform does (it stands for the operating system: on a real run its work is in system calls).
# ExtractRuns is a template over the sink that takes the runs, so its name carries the sink and a result type.
count() {
  exclude=
  [ $# -gt 3 ] && exclude="--toggle-collect=dwg2sld::MemoryPlatform::*"
  function="dwg2sld::$2(*"
  [ "$2" = ExtractRuns ] && function='dwg2sld::Error dwg2sld::ExtractRuns<*'
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no --toggle-collect="$function" \
    $exclude "$1" "$3" 2>&1 >/dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

# One row of a whole conversion's counts: the drawing, its pixels and vectors, then each count per pixel.
conversion_row() {
  set -- "$1" $("$fast" "$1")
  drawing=$1
  pixels=$3
  vectors=$4
  convert_ref=$(count "$reference" RunConverter "$drawing")
  convert_fast=$(count "$fast" RunConverter "$drawing")
  own_ref=$(count "$reference" RunConverter "$drawing" own)
  own_fast=$(count "$fast" RunConverter "$drawing" own)
  extract_ref=$(count "$reference" ExtractRuns "$drawing")
  extract_fast=$(count "$fast" ExtractRuns "$drawing")
  awk -v d="$drawing" -v p="$pixels" -v v="$vectors" -v cr="$convert_ref" -v cf="$convert_fast" \
    -v or="$own_ref" -v of="$own_fast" -v er="$extract_ref" -v ef="$extract_fast" 'BEGIN {
      printf "%-17s %6d %6d | %10d %10d %6.1f %6.1f %5.3f | %8.1f %8.1f %5.3f | %9d %9d %5.3f\n",
        d, p, v, cr, cf, cr / p, cf / p, cf / cr, or / p, of / p, of / or, er, ef, ef / er }'
}
header='%-17s %6s %6s | %10s %10s %6s %6s %5s | %8s %8s %5s | %9s %9s %5s\n'

drawings="house house_rle checkerboard hstripes vstripes solid noise tall_checkerboard tall_noise lines"
echo "Instructions of one conversion (RunConverter), per pixel; ref = plain reference sweep linked in, fast = ours;"
echo "own = without the in-memory platform's work; extract = ExtractRuns alone (with AddVector)."
printf "$header" drawing pixels vectors ref fast ref/px px ratio own_ref own_fast ratio extr_ref extr_fast ratio
for drawing in $drawings; do
  conversion_row "$drawing"
done

echo
echo "The same for drawings of later releases converted with --all-releases: png_lines is an 852 x 448 palette PNG"
echo "line drawing; the whole conversion includes the PNG decoding (zlib and libdeflate)."
printf "$header" drawing pixels vectors ref fast ref/px px ratio own_ref own_fast ratio extr_ref extr_fast ratio
conversion_row png_lines

canvases="wide_lines huge_lines huge_noise"
echo
echo "Instructions of the run extraction alone (ExtractRuns, with the slide writer's side) of canvases larger than"
echo "a preview of 65535 pixels, per pixel; ref = plain reference sweep, fast = ours."
printf '%-17s %8s %7s | %11s %10s %7s %6s %5s\n' canvas pixels vectors ref fast ref/px px ratio
for canvas in $canvases; do
  set -- $("$fast" "$canvas")
  pixels=$2
  vectors=$3
  extract_ref=$(count "$reference" ExtractRuns "$canvas")
  extract_fast=$(count "$fast" ExtractRuns "$canvas")
  awk -v d="$canvas" -v p="$pixels" -v v="$vectors" -v er="$extract_ref" -v ef="$extract_fast" 'BEGIN {
      printf "%-17s %8d %7d | %11.0f %10.0f %7.1f %6.2f %5.3f\n", d, p, v, er, ef, er / p, ef / p, ef / er }'
done
