#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a fuzz build:  run_fuzzers.sh BUILD_DIR SECONDS JOBS [NAME...]
# Each harness runs SECONDS on its corpus (BUILD_DIR/corpus/<name>/, where new finds go, then its seed
# folders), JOBS harnesses at a time. Crashes land in BUILD_DIR/crashes/<name>/, the log in
# BUILD_DIR/logs/<name>.log; at the end one line per harness: runs, coverage, corpus, crashes.
set -u
build=$1 seconds=$2 jobs=$3
shift 3
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do names+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
mkdir -p "$build/logs"

run_one() {
  local name=$1
  local corpus="$build/corpus/$name" crashes="$build/crashes/$name/"
  mkdir -p "$corpus" "$crashes"
  # The harness's seed folders and kept reproducers, one folder a line (cmake/fuzz.cmake writes them).
  local seeds=() d
  if [ -f "$build/fuzz/$name.corpora" ]; then
    while IFS= read -r d || [ -n "$d" ]; do
      [ -n "$d" ] && [ -d "$d" ] && seeds+=("$d")
    done <"$build/fuzz/$name.corpora"
  fi
  ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -timeout_exitcode=70 -rss_limit_mb=3072 -detect_leaks=0 \
    -print_final_stats=1 -artifact_prefix="$crashes" "$corpus" "${seeds[@]}" >"$build/logs/$name.log" 2>&1
}

running=0
for name in "${names[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for name in "${names[@]}"; do
  log="$build/logs/$name.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1)
  # libFuzzer's count of the inputs it read before fuzzing: its own corpus, the seeds and the reproducers.
  seeds=$(grep -o 'INFO: seed corpus: files: [0-9]*' "$log" | grep -o '[0-9]*$')
  # Crashes, leaks, time-outs and out-of-memory inputs are finds; slow units (slower than the rest, yet
  # within the time-out) are only reported.
  found=$(find "$build/crashes/$name" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  slow=$(find "$build/crashes/$name" -type f -name 'slow-unit-*' | wc -l)
  printf '%-12s seed files %s, runs %s (%s/s), %s, crashes %s, slow units %s\n' "$name" "${seeds:-0}" \
    "${runs:-?}" "${speed:-?}" "${cov:-no coverage line}" "$found" "$slow"
  [ "$found" -eq 0 ] || status=1
done
exit $status
