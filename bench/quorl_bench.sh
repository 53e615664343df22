#!/usr/bin/env bash
# Whole-process timing of `quorl print` on the sample card (982 x 560), side by side with the
# tools a user would otherwise reach for to turn the same picture into black and white dots:
# netpbm's pamditherbw and ImageMagick's convert, each only when it is installed
# (scripts/setup.sh --bench installs them, with hyperfine and GNU time).
#
# Usage: bench/quorl_bench.sh [--runs N] [--warmup N] [--loop] [--check] [BUILD_DIR]
#   BUILD_DIR   the build folder holding bin/quorl (default build/default)
#   --runs N    timed runs per case (default 20); --warmup N untimed runs before them (default 3)
#   --loop      time with the shell's own clock even when hyperfine is installed
#   --check     exit with status 3 when a goal is missed
# QUORL_BENCH_CORE picks the core the runs are pinned to (default 0).
#
# Goals on one core: one card from a PNM picture at least 3 times faster than
# `pamditherbw -fs` on the same picture; the 100-card job at least 300 cards per second;
# the 100-card job's peak resident size within 1.5 times that of the one-card job.
set -euo pipefail

readonly kSpeedupGoal=3
readonly kCardsPerSecondGoal=300
readonly kMemoryRatioGoal=1.5
readonly kJobCards=100

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=20
warmup=3
force_loop=0
check=0
build=build/default
arguments=("$@")

usage() { sed -n '7,13s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
die() { echo "quorl_bench: $*" >&2; exit 1; }
have() { command -v "$1" >/dev/null 2>&1; }

while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number"; runs=$2; shift 2 ;;
    --warmup) [[ $# -ge 2 && "$2" =~ ^[0-9]+$ ]] || die "--warmup needs a number"; warmup=$2; shift 2 ;;
    --loop) force_loop=1; shift ;;
    --check) check=1; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) usage >&2; die "unknown option $1" ;;
    *) build=$1; shift ;;
  esac
done

# Everything below runs on one core: the script re-runs itself under taskset, so that every
# timed process (and hyperfine) inherits the pinning.
core=${QUORL_BENCH_CORE:-0}
if [[ -z "${QUORL_BENCH_PINNED:-}" ]]; then
  if have taskset && taskset -c "$core" true 2>/dev/null; then
    export QUORL_BENCH_PINNED="core $core"
    exec taskset -c "$core" "$BASH" "${BASH_SOURCE[0]}" "${arguments[@]}"
  fi
  export QUORL_BENCH_PINNED=none
fi

# A relative build folder is taken from the current folder, else from the project's root.
if [[ "$build" != /* ]]; then
  if [[ -d "$build" ]]; then build=$(cd "$build" && pwd); else build=$root/$build; fi
fi
quorl=$build/bin/quorl
[[ -x "$quorl" ]] || die "no quorl program at $quorl: build it first (ninja -C ${build#"$root"/} quorl)"
"$quorl" print --help >/dev/null 2>&1 || die "$quorl has no working 'print' command"
card_png=$root/samples/card.png
photo_png=$root/samples/photo.png
[[ -f "$card_png" ]] || die "no sample card at $card_png: make it with ${build#"$root"/}/bin/mksample samples/"
have awk || die "need awk for the statistics"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorl_bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# quorl keeps its printers and drive folders under QUORL_HOME: a fresh one keeps the runs
# away from the user's printers and from a diagnostic dump folder they may have made.
export QUORL_HOME=$tmp/home
unset QUORL_DRIVE_C
mkdir -p "$QUORL_HOME"

# ---- the PNM picture ----

# Writes the PNG $1 as a binary PPM to $2 with Python's standard library (8-bit,
# non-interlaced pictures: grey, grey with alpha, RGB, RGBA; alpha is dropped).
png_to_ppm_python() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG file")
pos, idat, header = 8, b"", None
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if kind == b"IHDR":
        header = struct.unpack(">IIBBBBB", body)
    elif kind == b"IDAT":
        idat += body
    elif kind == b"IEND":
        break
    pos += 12 + length
width, height, depth, colour, _, _, interlace = header
channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
if depth != 8 or channels is None or interlace != 0:
    sys.exit("only 8-bit non-interlaced grey or RGB pictures are converted")
raw, stride = zlib.decompress(idat), width * channels
rows, previous, at = [], bytearray(stride), 0
for _ in range(height):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 1: line[i] = (line[i] + a) & 255
        elif kind == 2: line[i] = (line[i] + b) & 255
        elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(bytes(line))
    previous = line
out = bytearray(b"P6\n%d %d\n255\n" % (width, height))
for line in rows:
    for x in range(width):
        px = line[x * channels:(x + 1) * channels]
        out += px[:3] if channels >= 3 else bytes((px[0],)) * 3
open(sys.argv[2], "wb").write(out)
PY
}

card_pnm=$tmp/card.ppm
if have pngtopnm; then
  pngtopnm "$card_png" >"$card_pnm" 2>/dev/null || die "pngtopnm cannot read $card_png"
  pnm_maker=pngtopnm
elif have python3; then
  png_to_ppm_python "$card_png" "$card_pnm" || die "cannot convert $card_png to PNM"
  pnm_maker=python3
else
  die "need netpbm's pngtopnm or python3 to make the PNM picture"
fi
job_images=()
mkdir -p "$tmp/job"
for ((i = 1; i <= kJobCards; ++i)); do
  printf -v image '%s/job/card-%03d.ppm' "$tmp" "$i"
  cp "$card_pnm" "$image"
  job_images+=("$image")
done

# ---- timing ----

# hyperfine's results are read with jq or python3; without them the shell's clock is used.
timer=loop
if ((!force_loop)); then
  if ! have hyperfine; then
    echo "quorl_bench: hyperfine is not installed; timing with the shell's clock" >&2
  elif ! have jq && ! have python3; then
    echo "quorl_bench: neither jq nor python3 reads hyperfine's results; timing with the shell's clock" >&2
  else
    timer=hyperfine
  fi
fi

declare -A mean
order=()
failed=()

# Prints mean, standard deviation and minimum (seconds) of the nanosecond counts on stdin.
stats_ns() {
  awk '{ s += $1; q += $1 * $1; if (NR == 1 || $1 < m) m = $1 }
       END { mu = s / NR; v = q / NR - mu * mu; if (v < 0) v = 0;
             printf "%.9f %.9f %.9f\n", mu / 1e9, sqrt(v) / 1e9, m / 1e9 }'
}

# The shell's clock in nanoseconds into the variable named $1: bash's own EPOCHREALTIME,
# which starts no process, else date.
clock_ns() {
  if [[ -n "${EPOCHREALTIME:-}" ]]; then
    local t=${EPOCHREALTIME/[.,]/}
    printf -v "$1" '%s000' "$t"
  else
    printf -v "$1" '%s' "$(date +%s%N)"
  fi
}

# Times the command "$@" under the name $1 (the rest is the command). Runs it once first and
# skips it with its error when it fails; the run then fails at the end, unless the case
# was marked optional by measure_optional.
optional=0
measure() {
  local name=$1
  shift
  local err=$tmp/err
  if ! "$@" >/dev/null 2>"$err"; then
    if ((optional)); then
      echo "  $name: skipped ($(head -c 300 "$err" | head -n 3 | tr '\n' ' '))"
    else
      failed+=("$name")
      echo "  $name: FAILED ($(head -c 300 "$err" | head -n 3 | tr '\n' ' '))" >&2
    fi
    return 0
  fi
  local m s lo
  if [[ $timer == hyperfine ]]; then
    local json=$tmp/result.json command
    command=$(printf '%q ' "$@")
    if ! hyperfine -N --style none --warmup "$warmup" --runs "$runs" --export-json "$json" \
      --command-name "$name" -- "$command" >/dev/null 2>"$err"; then
      failed+=("$name")
      echo "  $name: FAILED under hyperfine ($(head -n 3 "$err" | tr '\n' ' '))" >&2
      return 0
    fi
    if have jq; then
      read -r m s lo < <(jq -r '.results[0] | "\(.mean) \(.stddev // 0) \(.min)"' "$json")
    else
      read -r m s lo < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]
print(r["mean"], r.get("stddev") or 0, r["min"])' "$json")
    fi
  else
    local i t0 t1 status=0
    for ((i = 0; i < warmup; ++i)); do "$@" >/dev/null 2>&1 || status=$?; done
    for ((i = 0; i < runs; ++i)); do
      clock_ns t0
      "$@" >/dev/null 2>&1 || status=$?
      clock_ns t1
      echo $((t1 - t0))
    done >"$tmp/times"
    if ((status != 0)); then
      failed+=("$name")
      echo "  $name: FAILED (exit status $status in a timed run)" >&2
      return 0
    fi
    read -r m s lo < <(stats_ns <"$tmp/times")
  fi
  mean[$name]=$m
  order+=("$name")
  awk -v n="$name" -v m="$m" -v s="$s" -v lo="$lo" \
    'BEGIN { printf "  %-34s %9.2f ms  ± %6.2f   (min %.2f)\n", n, m * 1e3, s * 1e3, lo * 1e3 }'
}

# measure, for a case whose failure is reported but does not fail the run.
measure_optional() {
  optional=1
  measure "$@"
  optional=0
}

echo "quorl_bench: $quorl"
echo "  picture:  $card_png (982 x 560), PNM made with $pnm_maker"
if [[ $QUORL_BENCH_PINNED == none ]]; then
  echo "  core:     not pinned (taskset is missing or refused core $core)"
else
  echo "  core:     pinned to $QUORL_BENCH_PINNED (taskset)"
fi
echo "  timer:    $timer, $warmup warm-up and $runs timed runs per case"
echo

echo "quorl print, whole process:"
modes=("bw diffusion" "bw ordered" "bw threshold" "grey")
for source in pnm png; do
  picture=$card_pnm
  [[ $source == png ]] && picture=$card_png
  for mode in "${modes[@]}"; do
    if [[ $mode == grey ]]; then
      measure "quorl $source grey" "$quorl" print --colour grey -o /dev/null "$picture"
    else
      measure "quorl $source ${mode#bw }" "$quorl" print --colour bw --halftone "${mode#bw }" -o /dev/null "$picture"
    fi
  done
done
# The larger photo has to be scaled onto the card first.
if [[ -f "$photo_png" ]]; then
  measure_optional "quorl photo.png diffusion" "$quorl" print --colour bw --halftone diffusion -o /dev/null "$photo_png"
fi
measure "quorl job of $kJobCards pnm diffusion" "$quorl" print --colour bw --halftone diffusion -o /dev/null \
  "${job_images[@]}"

echo
echo "other tools, same PNM picture:"
netpbm=()
if have pamditherbw; then
  for option in -fs -dither8 -threshold; do
    measure "pamditherbw $option" pamditherbw "$option" "$card_pnm"
    [[ -n "${mean["pamditherbw $option"]:-}" ]] && netpbm+=("pamditherbw $option")
  done
else
  echo "  pamditherbw: not installed (netpbm; scripts/setup.sh --bench)"
fi
magick=
if have convert && convert -version 2>/dev/null | grep -q '^Version: ImageMagick'; then
  magick="convert FloydSteinberg"
  measure "$magick" convert "$card_pnm" -colorspace Gray -dither FloydSteinberg -monochrome pbm:-
  [[ -n "${mean[$magick]:-}" ]] || magick=
else
  echo "  convert: ImageMagick is not installed (scripts/setup.sh --bench)"
fi

# ---- ratios and goals ----

# "how many times" $1 takes as long as $2, from their mean times.
ratio() { awk -v a="${mean[$1]}" -v b="${mean[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
# Whether the value $1 meets the goal $2, a minimum or a maximum ($3).
meets() { awk -v v="$1" -v g="$2" -v dir="$3" 'BEGIN { exit !(dir == "min" ? v >= g : v <= g) }'; }
missed=0
# Prints the goal line $1 with the verdict for value $2, goal $3, min|max $4.
goal() {
  if meets "$2" "$3" "$4"; then
    echo "  $1: met"
  else
    missed=1
    echo "  $1: MISSED"
  fi
}

echo
echo "ratios (the tool's time over quorl's on the same picture; above 1: quorl is faster):"
fastest=
for tool in "${netpbm[@]}"; do
  if [[ -z "$fastest" ]] || meets "${mean[$fastest]}" "${mean[$tool]}" min; then fastest=$tool; fi
done
# The quorl halftone that does what each tool does; ImageMagick diffuses errors.
declare -A counterpart=(["pamditherbw -fs"]=diffusion ["pamditherbw -dither8"]=ordered
                        ["pamditherbw -threshold"]=threshold)
for tool in "${netpbm[@]}" ${magick:+"$magick"}; do
  halftone=${counterpart[$tool]:-diffusion}
  for source in pnm png; do
    case="quorl $source $halftone"
    [[ -n "${mean[$case]:-}" ]] || continue
    printf '  %-24s vs %-24s %6sx\n' "$tool" "$case" "$(ratio "$tool" "$case")"
  done
done
if [[ -n "$fastest" ]]; then
  echo "  fastest netpbm: $fastest ($(awk -v m="${mean[$fastest]}" 'BEGIN { printf "%.2f", m * 1e3 }') ms)"
  [[ -n "${mean[quorl pnm diffusion]:-}" ]] &&
    echo "  quorl pnm diffusion vs fastest netpbm: $(ratio "$fastest" "quorl pnm diffusion")x"
fi

echo
echo "goals:"
if [[ -n "${mean[quorl pnm diffusion]:-}" && -n "${mean[pamditherbw -fs]:-}" ]]; then
  speedup=$(ratio "pamditherbw -fs" "quorl pnm diffusion")
  goal "one card from PNM, speed-up over pamditherbw -fs: ${speedup}x (goal >= ${kSpeedupGoal}x)" \
    "$speedup" "$kSpeedupGoal" min
else
  echo "  one card from PNM, speed-up over pamditherbw -fs: not measured (needs both)"
fi
job="quorl job of $kJobCards pnm diffusion"
if [[ -n "${mean[$job]:-}" ]]; then
  rate=$(awk -v n="$kJobCards" -v m="${mean[$job]}" 'BEGIN { printf "%.0f", n / m }')
  goal "$kJobCards-card job: $rate cards per second (goal >= $kCardsPerSecondGoal)" "$rate" "$kCardsPerSecondGoal" min
else
  echo "  $kJobCards-card job: not measured"
fi

# Peak resident size in KiB of "$@": the largest of three runs.
peak_kib() {
  local i peak=0 kib
  for i in 1 2 3; do
    /usr/bin/time -f %M -o "$tmp/rss" "$@" >/dev/null 2>&1 || return 1
    kib=$(tail -n 1 "$tmp/rss")
    ((kib > peak)) && peak=$kib
  done
  echo "$peak"
}
if [[ -x /usr/bin/time ]] && /usr/bin/time -f %M -o "$tmp/rss" true 2>/dev/null; then
  one=$(peak_kib "$quorl" print --colour bw --halftone diffusion -o /dev/null "$card_pnm" || true)
  many=$(peak_kib "$quorl" print --colour bw --halftone diffusion -o /dev/null "${job_images[@]}" || true)
  if [[ -n "$one" && -n "$many" ]]; then
    memory=$(awk -v a="$many" -v b="$one" 'BEGIN { printf "%.2f", a / b }')
    text="peak resident size: $kJobCards cards $many KiB, one card $one KiB, ratio $memory"
    goal "$text (goal <= $kMemoryRatioGoal)" "$memory" "$kMemoryRatioGoal" max
  else
    echo "  peak resident size: not measured (quorl print failed under /usr/bin/time)"
  fi
else
  echo "  peak resident size: not measured (GNU time is not installed at /usr/bin/time)"
fi

if ((${#failed[@]})); then
  echo
  echo "quorl_bench: failed cases: ${failed[*]}" >&2
  exit 1
fi
if ((check && missed)); then exit 3; fi
exit 0
