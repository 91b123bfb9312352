#!/usr/bin/env bash
# Checks the user documentation against the program: the manual page renders without warnings, every shell
# session quoted in the README and the manual page prints what the program prints, and the picture script runs.
# Usage: check_docs.sh PROGRAM SOURCE_DIR
set -euo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
manual="$source_dir/docs/dwg2sld.1"
readme="$source_dir/README.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The manual page: groff with tbl, every warning on, output thrown away; any message is a fault.
if command -v groff >/dev/null; then
  warnings=$(groff -t -man -ww -z "$manual" 2>&1) || fail "groff failed on the manual page"
  [[ -z "$warnings" ]] || fail "the manual page renders with warnings:"$'\n'"$warnings"
else
  echo "groff is not installed: the manual page is not rendered"
fi

# Sessions: ```console blocks of the README, and .EX/.EE blocks of the manual page that start with a prompt.
# Each block goes to its own file, with the roff escapes it uses turned back into plain text. A README block right
# after a line "<!-- session needs: WHAT... -->" runs only where each WHAT is there (a path that exists, or a
# command on the PATH); the list goes to a file of the same name in needs/.
mkdir "$work/blocks" "$work/needs"
awk -v out="$work/blocks/readme" -v needs="$work/needs/readme" '
  /^<!-- session needs: .* -->$/ { wanted = substr($0, 21, length($0) - 24); next }
  /^```console$/ {
    n++; inside = 1
    if (wanted != "") print wanted > (needs "." n)
    wanted = ""
    next
  }
  inside && /^```$/ { inside = 0; next }
  inside { print > (out "." n) }
  { wanted = "" }
' "$readme"
awk -v out="$work/blocks/manual" '
  /^\.EX$/ { n++; inside = 1; first = 1; next }
  /^\.EE$/ { inside = 0; next }
  inside {
    if (first && substr($0, 1, 2) != "$ ") { inside = 0; next }
    first = 0
    line = $0
    gsub(/\\&/, "", line); gsub(/\\-/, "-", line); gsub(/\\\(aq/, "\047", line); gsub(/\\e/, "\\", line)
    print line > (out "." n)
  }
' "$manual"

# Runs each session in a fresh folder of its own that holds the bundled examples and nothing else, as the README
# and the manual page say: each "$ " line is run by bash as typed, with the program first on the PATH, and the
# prompt and command are echoed first, so the output reads like the block.
mkdir "$work/bin"
ln -s "$program" "$work/bin/dwg2sld"
sessions=0
for block in "$work"/blocks/*; do
  [[ -e "$block" ]] || continue
  missing=""
  needs="$work/needs/$(basename "$block")"
  if [[ -e "$needs" ]]; then
    read -ra wanted_list <"$needs"
    for wanted in "${wanted_list[@]}"; do
      if [[ "$wanted" == /* ]]; then
        [[ -e "$wanted" ]] || missing+=" $wanted"
      else
        command -v "$wanted" >/dev/null || missing+=" $wanted"
      fi
    done
  fi
  if [[ -n "$missing" ]]; then
    echo "session $(basename "$block") is not run: it needs$missing"
    continue
  fi
  sessions=$((sessions + 1))
  folder="$work/run.$(basename "$block")"
  mkdir "$folder"
  cp "$source_dir"/examples/*.dwg "$source_dir"/examples/*.dxf "$folder"
  script="$folder.sh"
  # The echo of a prompt must not hide the status of the command before it from "$?".
  echo 'status_=0' >"$script"
  while IFS= read -r line; do
    if [[ "$line" == '$ '* ]]; then
      printf 'printf "%%s\\n" %q\n(exit "$status_")\n%s\nstatus_=$?\n' "$line" "${line#\$ }" >>"$script"
    fi
  done <"$block"
  # In the C locale, so that a glob lists the examples in the order the sessions show.
  actual=$(cd "$folder" && LC_ALL=C PATH="$work/bin:$PATH" bash "$script" 2>&1 | tr -d '\r')
  expected=$(cat "$block")
  if [[ "$actual" != "$expected" ]]; then
    fail "session $(basename "$block") differs from the program's:"$'\n'"$(diff <(echo "$expected") <(echo "$actual") || true)"
  fi
done
# The picture script: it must still run, and the session it prints is the README's first.
if command -v sldtoppm >/dev/null; then
  if bash "$source_dir/docs/make_pictures.sh" "$program" "$work/house.png" >"$work/pictures.out" 2>"$work/pictures.err"; then
    cmp -s "$work/pictures.out" "$work/blocks/readme.1" ||
      fail "docs/make_pictures.sh prints a session other than the README's first:"$'\n'"$(cat "$work/pictures.out")"
    [[ -s "$work/house.png" ]] || fail "docs/make_pictures.sh made no picture"
  else
    fail "docs/make_pictures.sh failed: $(cat "$work/pictures.err")"
  fi
else
  echo "netpbm is not installed: docs/make_pictures.sh is not run"
fi

((sessions >= 2)) || fail "found only $sessions sessions in the README and the manual page"

if ((failures)); then
  exit 1
fi
echo "manual page and $sessions sessions checked"
