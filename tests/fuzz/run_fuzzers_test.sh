#!/usr/bin/env bash
# Checks that `make fuzz` gives every harness its seed folders and kept reproducers: run_fuzzers.sh is run
# on the test build's corpus lists (written by cmake/fuzz.cmake as the fuzz build writes them) with a fake
# harness in place of each libFuzzer program, which records the arguments it was given.
#   run_fuzzers_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fuzz"
fail=0

fake_harness() {  # NAME: a harness that records its arguments, one a line, and reports as libFuzzer does
  cat >"$work/fuzz/fuzz_$1" <<FAKE
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$work/args_$1"
echo 'INFO: seed corpus: files: 3 min: 1b max: 9b total: 12b rss: 30Mb'
echo '#4 DONE cov: 10 ft: 12 corp: 3/12b exec/s: 0 rss: 30Mb'
echo 'stat::number_of_executed_units: 4'
echo 'stat::average_exec_per_sec:     4'
FAKE
  chmod +x "$work/fuzz/fuzz_$1"
}

names=()
for list in "$build"/fuzz/*.corpora; do
  name=$(basename "$list" .corpora)
  names+=("$name")
  cp "$list" "$work/fuzz/"
  fake_harness "$name"
done
[ ${#names[@]} -ge 5 ] || { echo "only ${#names[@]} corpus lists in $build/fuzz"; exit 1; }
# A folder whose name holds blanks reaches its harness whole.
mkdir -p "$work/seed folder"
printf '%s\n' "$work/seed folder" >"$work/fuzz/spaced.corpora"
fake_harness spaced
names+=(spaced)

summary=$("$src/tests/fuzz/run_fuzzers.sh" "$work" 1 4 "${names[@]}") || { echo "run_fuzzers.sh failed"; fail=1; }
echo "$summary"

expect_arg() {  # NAME FOLDER: the harness got FOLDER as one argument
  if ! grep -qxF -- "$2" "$work/args_$1" 2>/dev/null; then
    echo "fuzz_$1 was not given $2; it got:"
    cat "$work/args_$1" 2>/dev/null
    fail=1
  fi
}
for name in "${names[@]}"; do
  expect_arg "$name" "$work/corpus/$name"
  expect_arg "$name" "-max_total_time=1"
  for d in "$src/tests/fuzz/seeds/$name" "$src/tests/fuzz/reproducers/$name"; do
    [ -d "$d" ] && expect_arg "$name" "$d"
  done
  if ! grep -q "^$name .*seed files 3," <<<"$summary"; then
    echo "the summary does not give the seed files $name read"
    fail=1
  fi
done
# The games the seeds step packs, the start-up harnesses' main corpus.
expect_arg startup "$build/fuzz_seeds/games"
expect_arg startup_run "$build/fuzz_seeds/games"
expect_arg spaced "$work/seed folder"
exit $fail
