#!/bin/sh
# Times dwg2sld against the floor program side by side with hyperfine: the floor reads as many bytes of the
# drawing and writes as many bytes of slide as the conversion does, and nothing else. Prints both medians,
# their ratio, the middle half of each one's times, and the peak memory (maximum resident set) of each.
#
# usage: [ROUNDS=10] [RUNS=300] bench/compare.sh [BUILD_DIR]   (default build/bench, made with: cmake --preset bench && cmake --build --preset bench)
# Needs hyperfine, strace and GNU time (Debian packages hyperfine, strace, time).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
rounds=${ROUNDS:-10}  # rounds of both programs in turn
runs=${RUNS:-300}     # runs of each program in a round
program=$(realpath "$build/dwg2sld")
floor=$(realpath "$build/bench/dwg2sld_floor")
for tool in hyperfine strace /usr/bin/time jq; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

drawings="examples/house.dwg examples/house_rle.dwg"
# The largest preview among the real drawings beside the checkout, when they are there.
[ -f ../shared/corpus/example_r13.dwg ] && drawings="$drawings ../shared/corpus/example_r13.dwg"

printf '%-34s %6s %7s | %10s %10s %6s | %8s %8s %8s\n' drawing read written dwg2sld floor ratio \
  rss_prog rss_flr rss_diff
for drawing in $drawings; do
  cp "$drawing" "$work/in.dwg"
  cd "$work"
  # What the conversion reads and writes: the sum of its reads, and the slide it leaves.
  # (Only reads of the drawing count: the file time stamp also reads the time zone file.)
  strace -qq -e trace=openat,read,close -o reads.log "$program" in.dwg out.sld >/dev/null
  read_bytes=$(awk '
    /^openat\(.*"in.dwg"/ { fd = $NF }
    /^read\(/ { split($0, a, /[(,]/); if (a[2] == fd) s += $NF }
    /^close\(/ { split($0, a, /[()]/); if (a[2] == fd) fd = -1 }
    END { print s + 0 }' reads.log)
  written_bytes=$(wc -c <out.sld)
  # Rounds of both programs in turn, so that a drift of the machine's speed weighs on both alike; the medians
  # are taken over the runs of all rounds.
  : >program.times
  : >floor.times
  round=0
  while [ "$round" -lt "$rounds" ]; do
    hyperfine -N --style none --warmup 20 --runs "$runs" --export-json times.json \
      "$program in.dwg out.sld" "$floor in.dwg $read_bytes floor.sld $written_bytes" >/dev/null 2>&1
    jq '.results[0].times[]' times.json >>program.times
    jq '.results[1].times[]' times.json >>floor.times
    round=$((round + 1))
  done
  program_median=$(sort -g program.times | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
  floor_median=$(sort -g floor.times | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }')
  # The middle half of each program's times: how far a median can be trusted.
  quartiles() { sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%.1f-%.1fus", v[int(NR / 4) + 1] * 1e6, v[int(NR * 3 / 4)] * 1e6 }'; }
  program_spread=$(quartiles program.times)
  floor_spread=$(quartiles floor.times)
  rss_program=$(/usr/bin/time -f %M "$program" in.dwg out.sld 2>&1 >/dev/null | tail -1)
  rss_floor=$(/usr/bin/time -f %M "$floor" in.dwg "$read_bytes" floor.sld "$written_bytes" 2>&1 >/dev/null | tail -1)
  cd - >/dev/null
  awk -v d="$drawing" -v r="$read_bytes" -v w="$written_bytes" -v p="$program_median" -v f="$floor_median" \
    -v rp="$rss_program" -v rf="$rss_floor" 'BEGIN {
      printf "%-34s %6d %7d | %8.1fus %8.1fus %6.3f | %6dKiB %6dKiB %6dKiB\n",
        d, r, w, p * 1e6, f * 1e6, p / f, rp, rf, rp - rf }'
  echo "    middle half of the times: dwg2sld $program_spread, floor $floor_spread"
done
