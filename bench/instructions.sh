#!/bin/sh
# Counts the instructions of one in-process conversion of each benchmark drawing with callgrind: the whole
# conversion (RunConverter) and the run extraction alone (ExtractRuns), for the fast extraction and for the plain
# reference sweep linked in its place. Instruction counts do not vary from run to run.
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

# Instructions executed inside the named function and everything it calls.
count() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no --toggle-collect="dwg2sld::$2(*" \
    "$1" "$3" 2>&1 >/dev/null | sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

drawings="house house_rle checkerboard hstripes vstripes solid noise tall_checkerboard tall_noise"
printf '%-18s %7s %7s | %12s %8s %12s %8s %6s | %12s %12s %6s\n' drawing pixels vectors \
  convert_ref ref/px convert_fast fast/px ratio extract_ref extract_fast ratio
for drawing in $drawings; do
  set -- $("$fast" "$drawing")
  pixels=$2
  vectors=$3
  convert_ref=$(count "$reference" RunConverter "$drawing")
  convert_fast=$(count "$fast" RunConverter "$drawing")
  extract_ref=$(count "$reference" ExtractRuns "$drawing")
  extract_fast=$(count "$fast" ExtractRuns "$drawing")
  awk -v d="$drawing" -v p="$pixels" -v v="$vectors" -v cr="$convert_ref" -v cf="$convert_fast" \
    -v er="$extract_ref" -v ef="$extract_fast" 'BEGIN {
      printf "%-18s %7d %7d | %12d %8.1f %12d %8.1f %6.3f | %12d %12d %6.3f\n",
        d, p, v, cr, cr / p, cf, cf / p, cf / cr, er, ef, ef / er }'
done
