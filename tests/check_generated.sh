#!/usr/bin/env bash
# Checks that a committed source is exactly what its generator prints, and shows the difference when not.
# Usage: check_generated.sh GENERATOR COMMITTED_FILE [INPUT]
# With INPUT the generator reads it (its one argument); the check is skipped (status 77) while INPUT is missing.
set -euo pipefail

input=()
if (($# > 2)); then
  if [[ ! -e $3 ]]; then
    echo "SKIP: $3 is not installed, so $(basename "$2") is not checked"
    exit 77
  fi
  input=("$3")
fi
generated=$(mktemp)
trap 'rm -f "$generated"' EXIT
"$1" "${input[@]}" >"$generated"
if ! cmp -s "$generated" "$2"; then
  echo "FAIL: $2 is not what $(basename "$1") writes; run it again and commit its output:"
  diff -u "$2" "$generated" | head -n 40 || true
  exit 1
fi
echo "$2 is what $(basename "$1") writes"
