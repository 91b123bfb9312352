#!/usr/bin/env bash
# Builds the fuzz targets and runs each for the given time, in parallel, from its seeds and a growing corpus.
# Usage: fuzz/run.sh [seconds per target, default 1800] [parallel processes per target, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
workers=${2:-2}

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz
build=build/fuzz
pids=()
for target in drawing preview; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus" "$build/fuzz/seeds/$target")
  [[ -d fuzz/regressions/$target ]] && inputs+=("fuzz/regressions/$target")
  "$build/fuzz/fuzz_$target" "${inputs[@]}" \
    -dict=fuzz/dwg.dict -max_total_time="$seconds" -fork="$workers" \
    -artifact_prefix="$artifacts" -print_final_stats=1 >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in drawing preview; do
  echo "fuzz_$target: $(ls "$build/corpus/$target" | wc -l) inputs in the corpus"
  tail -n 3 "$build/fuzz_$target.log"
done
if ls "$build"/artifacts/*/* >/dev/null 2>&1; then
  echo "findings:" && ls "$build"/artifacts/*/*
  status=1
fi
exit $status
