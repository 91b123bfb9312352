#!/bin/sh
# Times slides drawn from DXF entities against two peers with hyperfine: QCAD's DXF parser counting the entities
# (bench/dxflib_count) and ezdxf drawing the model space to a PNG picture (`ezdxf draw`). Prints the medians, the
# ratios (goals: at most 0.5 x dxflib's time, at least 100 x faster than ezdxf) and the peak memory of each
# (maximum resident set; goal: at most the file's size + 64 MiB for the conversion).
#
# usage: [PROGRAM=build/bench/dwg2sld] [OPTIONS=--entities] [DRAWINGS="a.dxf b.dxf"] [RUNS=30] [EZDXF_RUNS=3] [EZDXF=]
#          bench/entities.sh [BUILD_DIR]
#   (default build/bench, made with: cmake --preset bench && cmake --build --preset bench)
# The conversion runs as "PROGRAM OPTIONS DRAWING SLIDE" in a scratch folder; the stage's own program, linked
# statically, is PROGRAM=build/bench/bench/dxf_to_slide_static OPTIONS= . The drawings are ../shared/entities/usa.dxf (a map),
# ../shared/corpus/Graz_10km_3m.dxf (the largest map at hand), the largest librecad-data drawing when that package
# is installed, and a 50 MB town written by bench/make_large_dxf (kept as BUILD_DIR/large.dxf), after a drawing of
# one LINE whose times are the fixed costs of a run (starting, opening, writing and putting the slide in place).
# Needs hyperfine, GNU time and jq (Debian packages hyperfine, time, jq), and /usr/bin/ezdxf (python3-ezdxf with
# python3-matplotlib) for the ezdxf columns, which show - without it or with EZDXF= (its run on the 50 MB drawing
# takes six minutes).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
program=$(realpath "${PROGRAM:-$build/dwg2sld}")
options=${OPTIONS---entities}  # word-split on purpose: several options may be given
runs=${RUNS:-30}
ezdxf_runs=${EZDXF_RUNS:-3}
dxflib=$(realpath "$build/bench/dxflib_count")
ezdxf=${EZDXF-/usr/bin/ezdxf}  # EZDXF= leaves ezdxf out
[ -n "$ezdxf" ] && [ ! -x "$ezdxf" ] && ezdxf=
for tool in hyperfine /usr/bin/time jq; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

large=$build/large.dxf
[ -f "$large" ] || "$build/bench/make_large_dxf" "$large" >/dev/null
drawings=
for drawing in ../shared/entities/usa.dxf ../shared/corpus/Graz_10km_3m.dxf; do
  [ -f "$drawing" ] && drawings="$drawings $drawing"
done
if command -v dpkg >/dev/null && dpkg -L librecad-data >/dev/null 2>&1; then
  drawings="$drawings $(dpkg -L librecad-data | grep -i '\.dxf$' | xargs -d '\n' ls -S 2>/dev/null | head -n 1)"
fi
# The fixed cost of a run: a drawing of one LINE, first, so that the small files' times can be read against it.
printf '  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n' \
  >"$work/one_line.dxf"
drawings="$work/one_line.dxf ${DRAWINGS:-$drawings $large}"

# median JSON: a hyperfine export's median of its first command, in seconds.
median() { jq '.results[0].median' "$1"; }
# peak COMMAND...: its maximum resident set in KiB.
peak() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true; cat "$work/rss"; }

printf '%-28s %9s | %9s %9s %6s | %9s %7s | %9s %9s %9s %9s\n' drawing bytes ours_ms dxflib_ms ratio \
  ezdxf_ms times ours_KiB limit_KiB dxflib_KiB ezdxf_KiB
for drawing in $drawings; do
  name=$(basename "$drawing")
  cp "$drawing" "$work/in.dxf"
  bytes=$(stat -c %s "$work/in.dxf")
  cd "$work"
  if ! "$program" $options in.dxf out.sld >out.txt 2>&1; then
    echo "$program $options fails on $name:" >&2 && cat out.txt >&2
    exit 1
  fi
  hyperfine -N --style none --warmup 3 --min-runs "$runs" --export-json ours.json \
    "$program $options in.dxf out.sld" >/dev/null 2>&1
  hyperfine -N --style none --warmup 3 --min-runs "$runs" --export-json dxflib.json "$dxflib in.dxf" >/dev/null 2>&1
  ours=$(median ours.json)
  peer=$(median dxflib.json)
  ours_rss=$(peak "$program" $options in.dxf out.sld)
  dxflib_rss=$(peak "$dxflib" in.dxf)
  ezdxf_ms=- times=- ezdxf_rss=-
  if [ -n "$ezdxf" ]; then
    # ezdxf takes 0.4 s and more a drawing (six minutes and 5.4 GiB for the 50 MB one): one run for a file over
    # 10 MB, without a warm-up. GNU time inside each run takes its peak memory on the way.
    n=$ezdxf_runs warmup=1
    [ "$bytes" -gt 10000000 ] && n=1 warmup=0
    hyperfine -N --style none --warmup "$warmup" --runs "$n" --export-json ezdxf.json \
      "/usr/bin/time -f %M -o ezdxf.rss $ezdxf draw -o out.png in.dxf" >/dev/null 2>&1
    drawn=$(median ezdxf.json)
    ezdxf_rss=$(cat ezdxf.rss)
    ezdxf_ms=$(echo "$drawn" | awk '{ printf "%.0f", $1 * 1e3 }')
    times=$(echo "$drawn $ours" | awk '{ printf "%.0f", $1 / $2 }')
  fi
  cd - >/dev/null
  limit=$(echo "$bytes" | awk '{ printf "%.0f", $1 / 1024 + 65536 }')
  echo "$name $bytes $ours $peer $ezdxf_ms $times $ours_rss $limit $dxflib_rss $ezdxf_rss" |
    awk '{ printf "%-28s %9d | %9.2f %9.2f %6.2f | %9s %7s | %9d %9d %9d %9s\n", $1, $2, $3 * 1e3, $4 * 1e3, $3 / $4, $5, $6, $7, $8, $9, $10 }'
  echo "  $(cat "$work/out.txt" | tr -d '\r' | tr '\n' ' ')" | sed 's/ *$//'
done
echo "goals: ratio at most 0.50; times (ezdxf's median over ours) at least 100; ours_KiB at most limit_KiB"
