#!/usr/bin/env bash
# The programs' start-up against /usr/bin/true, in interleaved rounds (farm-bench pairs A B A B
# and takes the ratio pair by pair): a 1-refresh rowfall-sim run (the dynamic loader, the
# program's start-up on the headless machine, one refresh) and rowfall --version. Each prints
# farm-bench's table; quote the median of "A/B wall". Beside it, how many shared libraries each
# program maps at start (the dynamic loader's own list: ldd).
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
farm-bench -n "$runs" --vs /usr/bin/true -- "$build/tools/rowfall-sim" "$work/one.sim" |
  grep -v '^note'
echo
echo "== rowfall --version, against true"
farm-bench -n "$runs" --vs /usr/bin/true -- "$build/rowfall" --version | grep -v '^note'
