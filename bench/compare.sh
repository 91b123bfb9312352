#!/bin/sh
# Times dwg2sld against the floor program side by side with hyperfine: the floor reads as many bytes of the
# drawing and writes as many bytes of slide as the conversion does, and nothing else. Prints both medians,
# their ratio, the middle half of each one's times, and the peak memory (maximum resident set) of each.
# Beside them runs the sequence program, which makes the conversion's system calls without its work: dwg2sld
# against it is the cost of the conversion itself, it against the floor that of the calls the run makes.
# With PNG_FLOOR=1 the PNG floor runs beside them too, on a drawing whose bytes read hold a PNG picture: the
# floor's reads and writes with libpng's whole decoding of that picture between (its column shows - elsewhere).
#
# usage: [ROUNDS=10] [RUNS=300] [DRAWINGS="a.dwg b.dwg"] [OPTIONS=--all-releases] [PNG_FLOOR=1] [TOOLS=DIR]
#          bench/compare.sh [BUILD_DIR]
#   (default build/bench, made with: cmake --preset bench && cmake --build --preset bench)
# TOOLS is the folder of the floor, sequence and PNG floor programs, BUILD_DIR/bench unless given: they do not
# depend on the converter's code, so that one build of them serves to time the dwg2sld of another.
# DRAWINGS replaces the drawings converted (the examples and the largest real preview); OPTIONS go before the
# drawing's name on every conversion, e.g. OPTIONS=--all-releases for the drawings of 2004 and later.
# Needs hyperfine, strace and GNU time (Debian packages hyperfine, strace, time).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
rounds=${ROUNDS:-10}  # rounds of the programs in turn
runs=${RUNS:-300}     # runs of each program in a round
program=$(realpath "$build/dwg2sld")
tools=${TOOLS:-$build/bench}
floor=$(realpath "$tools/dwg2sld_floor")
sequence=$(realpath "$tools/dwg2sld_sequence")
png_floor=
[ "${PNG_FLOOR:-0}" = 1 ] && png_floor=$(realpath "$tools/dwg2sld_png_floor")
for tool in hyperfine strace /usr/bin/time jq; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

drawings="examples/house.dwg examples/house_rle.dwg"
# The largest preview among the real drawings beside the checkout, when they are there.
[ -f ../shared/corpus/example_r13.dwg ] && drawings="$drawings ../shared/corpus/example_r13.dwg"
drawings=${DRAWINGS:-$drawings}
options=${OPTIONS:-}  # word-split on purpose: several options may be given

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# The middle half of a program's times: how far its median can be trusted.
quartiles() { sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%.1f-%.1fus", v[int(NR / 4) + 1] * 1e6, v[int(NR * 3 / 4)] * 1e6 }'; }

# sizes NAME CALL: the sizes of the calls on the file named, from calls.log.
. bench/call_sizes.sh

printf '%-34s %6s %7s | %10s %10s %6s | %10s %6s | %8s %8s %8s' drawing read written dwg2sld floor ratio \
  sequence ratio rss_prog rss_flr rss_diff
[ -n "$png_floor" ] && printf ' | %10s %6s' 'png floor' ratio
echo
for drawing in $drawings; do
  cp "$drawing" "$work/in.dwg"
  cd "$work"
  # What the conversion reads and writes: its reads of the drawing (the file time stamp also reads the time zone
  # file, which does not count) and its writes of the slide, each one's size, and the slide it leaves.
  strace -qq -e trace=openat,read,write,close -o calls.log "$program" $options in.dwg out.sld >/dev/null
  reads=$(sizes 'in\\.dwg' read)
  writes=$(sizes '\\.dwg2sld-' write)
  read_bytes=$(echo "$reads" | tr , '\n' | awk '{ s += $1 } END { print s + 0 }')
  written_bytes=$(wc -c <out.sld)
  # Rounds of the programs in turn, so that a drift of the machine's speed weighs on all alike; the medians are
  # taken over the runs of all rounds.
  : >program.times
  : >floor.times
  : >sequence.times
  : >png_floor.times
  # The PNG floor only where the bytes read hold a picture it decodes.
  png_command=
  [ -n "$png_floor" ] && "$png_floor" in.dwg "$read_bytes" png_floor.sld "$written_bytes" &&
    png_command="$png_floor in.dwg $read_bytes png_floor.sld $written_bytes"
  round=0
  while [ "$round" -lt "$rounds" ]; do
    hyperfine -N --style none --warmup 20 --runs "$runs" --export-json times.json \
      "$program $options in.dwg out.sld" "$floor in.dwg $read_bytes floor.sld $written_bytes" \
      "$sequence in.dwg sequence.sld $reads $writes" ${png_command:+"$png_command"} >/dev/null 2>&1
    jq '.results[0].times[]' times.json >>program.times
    jq '.results[1].times[]' times.json >>floor.times
    jq '.results[2].times[]' times.json >>sequence.times
    [ -z "$png_command" ] || jq '.results[3].times[]' times.json >>png_floor.times
    round=$((round + 1))
  done
  program_median=$(median program.times)
  floor_median=$(median floor.times)
  sequence_median=$(median sequence.times)
  spreads="dwg2sld $(quartiles program.times), floor $(quartiles floor.times), sequence $(quartiles sequence.times)"
  png_floor_median=
  if [ -n "$png_command" ]; then
    png_floor_median=$(median png_floor.times)
    spreads="$spreads, png floor $(quartiles png_floor.times)"
  fi
  rss_program=$(/usr/bin/time -f %M "$program" $options in.dwg out.sld 2>&1 >/dev/null | tail -1)
  rss_floor=$(/usr/bin/time -f %M "$floor" in.dwg "$read_bytes" floor.sld "$written_bytes" 2>&1 >/dev/null | tail -1)
  cd - >/dev/null
  awk -v d="$drawing" -v r="$read_bytes" -v w="$written_bytes" -v p="$program_median" -v f="$floor_median" \
    -v s="$sequence_median" -v rp="$rss_program" -v rf="$rss_floor" -v shown="$png_floor" \
    -v g="$png_floor_median" 'BEGIN {
      printf "%-34s %6d %7d | %8.1fus %8.1fus %6.3f | %8.1fus %6.3f | %6dKiB %6dKiB %6dKiB",
        d, r, w, p * 1e6, f * 1e6, p / f, s * 1e6, p / s, rp, rf, rp - rf
      if (shown != "" && g != "") printf " | %8.1fus %6.3f", g * 1e6, p / g
      else if (shown != "") printf " | %10s %6s", "-", "-"
      printf "\n" }'
  echo "    middle half of the times: $spreads"
done
