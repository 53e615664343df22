#!/usr/bin/env bash
# Runs the fuzz targets: builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over every library), then runs each target for a time on its
# own working corpus, which starts from the seed corpus of fuzz/corpus/NAME and keeps what
# it finds between runs.
#
#   scripts/fuzz.sh [-t SECONDS] [-r RUNS] [-j PARALLEL] [-w WORKERS] [TARGET...]
#
#   -t SECONDS   time per target (default 3600); a target that crashes is started again
#                until its time is used, so one finding does not end its run
#   -r RUNS      end a target earlier, once it has run this many inputs (all its workers)
#   -j PARALLEL  targets run at the same time (default 4)
#   -w WORKERS   processes per target, one core each, on the target's one corpus (default 1;
#                each takes up what the others add to it); a run takes PARALLEL x WORKERS cores
#   TARGET       target names without "fuzz_" (default: every target built)
#
# Per target: build/fuzz/logs/NAME.log (libFuzzer's output; NAME.N.log for each worker N
# when there are several), build/fuzz/corpus/NAME (the
# working corpus), build/fuzz/artifacts/NAME/ (crashing, leaking, slow or too large
# inputs). At the end one line per target: executions, corpus size and findings. Exits 1
# when any target found anything, 2 on a wrong command line.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=3600
runs=0
parallel=4
workers=1
while getopts "t:r:j:w:h" option; do
  case $option in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    w) workers=$OPTARG ;;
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

# The logs of a target: one, or one for each worker.
target_logs() {
  if [ "$workers" -gt 1 ]; then
    for ((n = 0; n < workers; n++)); do echo "$build/logs/$1.$n.log"; done
  else
    echo "$build/logs/$1.log"
  fi
}

# Inputs a target has run, by its logs (a worker's run counts once it has ended).
executions() {
  local logs
  mapfile -t logs < <(target_logs "$1")
  awk '/stat::number_of_executed_units:/ {sum += $2} END {print sum + 0}' "${logs[@]}" 2>/dev/null || echo 0
}

# Runs one process of a target until its time (or the target's runs) is used; libFuzzer's
# lines go to the log given.
run_worker() {
  local name=$1 log=$2 program=$build/bin/fuzz_$1 corpus=$build/corpus/$1 artifacts=$build/artifacts/$1/
  local left=$seconds started runs_left=-1
  while [ "$left" -gt 0 ]; do
    if [ "$runs" -gt 0 ]; then
      runs_left=$((runs - $(executions "$name")))
      [ "$runs_left" -gt 0 ] || break
      runs_left=$(((runs_left + workers - 1) / workers))
    fi
    started=$SECONDS
    # stderr of the code under test is closed (-close_fd_mask=2): the readers' messages
    # would only slow the run; libFuzzer's own report still reaches the log.
    "$program" -max_total_time="$left" -runs="$runs_left" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
      -close_fd_mask=2 -artifact_prefix="$artifacts" "$corpus" >>"$log" 2>&1 || true
    left=$((left - (SECONDS - started) - 1))
  done
}

# Runs a target's workers on its corpus until each has used its time (or the runs are done).
run_target() {
  local name=$1 program=$build/bin/fuzz_$1 log
  rm -f "$build/logs/$name".*.log
  if [ ! -x "$program" ]; then
    target_logs "$name" | while read -r log; do echo "$name: no program $program" >"$log"; done
    return
  fi
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  [ -d "fuzz/corpus/$name" ] && cp -n "fuzz/corpus/$name"/* "$build/corpus/$name"/ 2>/dev/null || true
  while read -r log; do
    : >"$log"
    run_worker "$name" "$log" &
  done < <(target_logs "$name")
  wait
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
  executions=$(executions "$name")
  corpus=$(find "$build/corpus/$name" -type f 2>/dev/null | wc -l)
  findings=$(find "$build/artifacts/$name" -type f 2>/dev/null | wc -l)
  [ "$findings" -gt 0 ] && found=1
  printf '%-16s %14s %8s %s\n' "$name" "$executions" "$corpus" "$findings"
done
exit "$found"
