#!/usr/bin/env bash
# Prints which folders of the program include which (one "from -> to (files)" line per pair), and with --check
# fails on every include that does not point down the layers: driver/ -> the stages (drawing/, preview/,
# vectorise/, slide/, entities/) -> core/ -> platform/, no stage including another.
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

bad=0
for edge in $(printf '%s\n' "${!edges[@]}" | tr ' ' '~' | sort); do
  edge=${edge//\~/ }
  from=${edge%% *}
  to=${edge##* }
  note=""
  if (($(layer "$to") >= $(layer "$from"))); then
    note="  <- not downwards"
    bad=$((bad + 1))
  fi
  echo "$edge (${edges[$edge]} includes)$note"
done
if $check && ((bad > 0)); then
  echo "$bad folder pairs include sideways or upwards" >&2
  exit 1
fi
