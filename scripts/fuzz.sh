#!/usr/bin/env bash
# Runs the fuzz targets: builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over every library), then runs each target for a time on its
# own working corpus, which starts from the seed corpus of fuzz/corpus/NAME and keeps what
# it finds between runs.
#
#   scripts/fuzz.sh [-t SECONDS] [-r RUNS] [-j PARALLEL] [TARGET...]
#
#   -t SECONDS   time per target (default 3600); a target that crashes is started again
#                until its time is used, so one finding does not end its run
#   -r RUNS      end a target earlier, once it has run this many inputs
#   -j PARALLEL  targets run at the same time, one core each (default 4)
#   TARGET       target names without "fuzz_" (default: every target built)
#
# Per target: build/fuzz/logs/NAME.log (libFuzzer's output), build/fuzz/corpus/NAME (the
# working corpus), build/fuzz/artifacts/NAME/ (crashing, leaking, slow or too large
# inputs). At the end one line per target: executions, corpus size and findings. Exits 1
# when any target found anything, 2 on a wrong command line.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=3600
runs=0
parallel=4
while getopts "t:r:j:h" option; do
  case $option in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) sed -n '2,/^set -e/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

build=build/fuzz
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for program in "$build"/bin/fuzz_*; do targets+=("${program##*/fuzz_}"); done
fi
mkdir -p "$build/logs"

# Inputs a target has run, by its log.
executions() {
  awk '/stat::number_of_executed_units:/ {sum += $2} END {print sum + 0}' "$1"
}

# Runs one target until its time (or its runs) is used; libFuzzer's lines go to its log.
run_target() {
  local name=$1 program=$build/bin/fuzz_$1 corpus=$build/corpus/$1 artifacts=$build/artifacts/$1/
  local log=$build/logs/$1.log left=$seconds started runs_left=-1
  [ -x "$program" ] || { echo "$name: no program $program" >"$log"; return; }
  mkdir -p "$corpus" "$artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -n "fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  : >"$log"
  while [ "$left" -gt 0 ]; do
    if [ "$runs" -gt 0 ]; then
      runs_left=$((runs - $(executions "$log")))
      [ "$runs_left" -gt 0 ] || break
    fi
    started=$SECONDS
    # stderr of the code under test is closed (-close_fd_mask=2): the readers' messages
    # would only slow the run; libFuzzer's own report still reaches the log.
    "$program" -max_total_time="$left" -runs="$runs_left" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
      -close_fd_mask=2 -artifact_prefix="$artifacts" "$corpus" >>"$log" 2>&1 || true
    left=$((left - (SECONDS - started) - 1))
  done
}

running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

found=0
printf '%-16s %14s %8s %s\n' target executions corpus findings
for name in "${targets[@]}"; do
  log=$build/logs/$name.log
  executions=$(executions "$log")
  corpus=$(find "$build/corpus/$name" -type f 2>/dev/null | wc -l)
  findings=$(find "$build/artifacts/$name" -type f 2>/dev/null | wc -l)
  [ "$findings" -gt 0 ] && found=1
  printf '%-16s %14s %8s %s\n' "$name" "$executions" "$corpus" "$findings"
done
exit "$found"
