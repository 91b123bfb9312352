#!/usr/bin/env bash
# Builds the fuzz targets and runs them at once for the given time, from their seeds, their regressions and a
# corpus that grows in build/fuzz/corpus; exits non-zero on any crash, sanitizer report, failed check, hang or
# memory blow-up.
# Usage: fuzz/run.sh [seconds per target, default 1800] [processes per target, default 2] [targets, default all:
#        drawing preview picture library entities]
# The entity drawing also starts from the real DXF drawings of ../shared/entities beside the checkout, when present.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
processes=${2:-2}
targets=("${@:3}")
((${#targets[@]} > 0)) || targets=(drawing preview picture library entities)

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null
build=build/fuzz
rm -rf "$build/artifacts"  # findings of an earlier run are in its log
pids=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus" "$build/fuzz/seeds/$target" "fuzz/regressions/$target")
  dictionary=fuzz/dwg.dict
  if [[ $target == entities ]]; then
    dictionary=fuzz/dxf.dict
    [[ -d ../shared/entities ]] && inputs+=(../shared/entities)
  fi
  # An input is slow only when it reaches the time out: the entity drawing's bound of 4,194,304 vectors takes a few
  # seconds under the sanitizers, and is no fault.
  options=(-dict="$dictionary" -max_total_time="$seconds" -timeout=30 -report_slow_units=30
           -artifact_prefix="$artifacts" -print_final_stats=1)
  if ((processes > 1)); then
    options+=(-fork="$processes" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
  fi
  "$build/fuzz/fuzz_$target" "${inputs[@]}" "${options[@]}" >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  echo "fuzz_$target: $(find "$build/corpus/$target" -type f | wc -l) inputs in the corpus; last figures:"
  grep -E '^#[0-9]+' "$build/fuzz_$target.log" | tail -n 1 || true
  grep -E '^stat::' "$build/fuzz_$target.log" || true
done
if [[ -n "$(find "$build/artifacts" -type f)" ]]; then
  echo "findings:" && find "$build/artifacts" -type f
  status=1
fi
((status == 0)) || echo "fuzzing found a fault: see $build/fuzz_*.log"
exit $status
