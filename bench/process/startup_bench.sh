#!/usr/bin/env bash
# The programs' start-up against /usr/bin/true, in interleaved rounds (paired_runs.py runs
# A B A B and takes the ratio pair by pair): a 1-refresh rowfall-sim run (the dynamic loader,
# the program's start-up on the headless machine, one refresh) and rowfall --version. Each
# prints the medians of wall and processor time; quote the wall line's A/B. Beside it, how
# many shared libraries each program maps at start (the dynamic loader's own list: ldd).
#
#   bench/process/startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'clock 01:00:00.00\nat refresh 1 stop\n' >"$work/one.sim"

for program in "$build/tools/rowfall-sim" "$build/rowfall"; do
  echo "$(basename "$program"): $(ldd "$program" | grep -c '=>') shared libraries at start"
done
echo
echo "== rowfall-sim, one refresh, against true"
"$root/bench/process/paired_runs.py" "$runs" -- "$build/tools/rowfall-sim" "$work/one.sim" \
  --vs /usr/bin/true
echo
echo "== rowfall --version, against true"
"$root/bench/process/paired_runs.py" "$runs" -- "$build/rowfall" --version --vs /usr/bin/true
