#!/bin/sh
# run_fuzz.sh FUZZER FOUND RUNS SEEDS...: a bounded run of one fuzz target under ctest, the
# same every time (a fixed seed, a fixed number of inputs, each input at most 64 KiB and a few
# seconds). New inputs go to FOUND, in the build tree, never to the seeds; a crash writes its
# input there too and fails the test.
set -eu
fuzzer=$1 found=$2 runs=$3
shift 3
mkdir -p "$found"
exec "$fuzzer" -seed=1 -runs="$runs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$found/" "$found" "$@"
