#!/usr/bin/env bash
# Runs the benchmark programs of the release build, each of which times our code beside its peer in the
# same run. Under a virtual X server, since the drawing benchmarks need a display. The load average is
# printed first: on a shared machine it says how far the figures can be trusted.
# Usage: run_benches.sh [name ...]   (bench/<name>.cpp; all of them when none is given)
set -euo pipefail
dir=build/release/bench
uptime
progs=()
if [ $# -gt 0 ]; then
  for n in "$@"; do progs+=("$dir/bench_$n"); done
else
  progs=("$dir"/bench_*)
fi
for p in "${progs[@]}"; do
  [ -x "$p" ] || { echo "bench: $p is not built" >&2; exit 1; }
  echo "== $(basename "$p")"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$p"
done
