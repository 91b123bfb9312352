#!/usr/bin/env bash
# Prints which folders of the program include which (one "from -> to (files)" line per pair), then which parts of
# driver/ include which, and with --check fails on every include that does not point down the layers: driver/ ->
# the stages (drawing/, preview/, vectorise/, slide/, entities/) -> core/ -> platform/, no stage including another;
# within driver/, the entry (main, driver.h, the command line) -> the modes -> the argument loop -> the pipeline of
# one argument -> the producers.
# Usage: tools/include_graph.sh [--check] [SOURCE_DIR]
set -euo pipefail
check=false
if [[ ${1-} == --check ]]; then check=true; shift; fi
cd "${1:-$(dirname "$0")/..}"

layer() {
  case $1 in
    driver) echo 3 ;;
    drawing | preview | vectorise | slide | entities) echo 2 ;;
    core) echo 1 ;;
    platform) echo 0 ;;
    *) echo -1 ;;
  esac
}

folders=(driver drawing preview vectorise slide entities core platform)
declare -A edges=()
while IFS= read -r line; do
  file=${line%%:*}
  target=${line#*\"}
  target=${target%%/*}
  from=${file%%/*}
  [[ $from == "$target" || $(layer "$target") == -1 ]] && continue
  edges["$from -> $target"]=$((${edges["$from -> $target"]:-0} + 1))
done < <(find "${folders[@]}" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 grep -H -E '^#include "[a-z]+/')

# The parts of driver/, by file name, and their layers.
part() {
  case $1 in
    main.cpp | driver.h | command_line.cpp) echo entry ;;
    run_modes.h | modes.cpp | library_modes.cpp) echo modes ;;
    each_argument.h | each_argument.cpp | out_of_memory.h | out_of_memory.cpp) echo loop ;;
    pipeline.h | pipeline.cpp) echo pipeline ;;
    producers.h | producers.cpp | extract_slide_runs.cpp) echo producers ;;
    *) echo unknown ;;
  esac
}
part_layer() {
  case $1 in
    entry) echo 4 ;;
    modes) echo 3 ;;
    loop) echo 2 ;;
    pipeline) echo 1 ;;
    producers) echo 0 ;;
    *) echo -1 ;;
  esac
}
while IFS= read -r line; do
  file=${line%%:*}
  target=${line#*\"driver/}
  target=${target%%\"*}
  from=$(part "${file#driver/}")
  to=$(part "$target")
  if [[ $from == unknown || $to == unknown ]]; then
    edges["driver/${file#driver/} -> driver/$target"]=unknown
    continue
  fi
  [[ $from == "$to" ]] && continue
  edges["driver/$from -> driver/$to"]=$((${edges["driver/$from -> driver/$to"]:-0} + 1))
done < <(find driver -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 grep -H -E '^#include "driver/')

bad=0
for edge in $(printf '%s\n' "${!edges[@]}" | tr ' ' '~' | sort); do
  edge=${edge//\~/ }
  from=${edge%% *}
  to=${edge##* }
  note=""
  if [[ ${edges[$edge]} == unknown ]]; then
    note="  <- a file of driver/ that belongs to no part"
    bad=$((bad + 1))
    echo "$edge$note"
    continue
  elif [[ $from == driver/* ]]; then
    if (($(part_layer "${to#driver/}") >= $(part_layer "${from#driver/}"))); then
      note="  <- not downwards"
      bad=$((bad + 1))
    fi
  elif (($(layer "$to") >= $(layer "$from"))); then
    note="  <- not downwards"
    bad=$((bad + 1))
  fi
  echo "$edge (${edges[$edge]} includes)$note"
done
if $check && ((bad > 0)); then
  echo "$bad folder pairs include sideways or upwards" >&2
  exit 1
fi
