#!/usr/bin/env bash
# Everything CI checks: that the C++ is formatted as .clang-format says; a release build with its
# tests, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, a debug build, and
# an unoptimised build with clang and the assertions on (neither builds the benchmarks) whose
# tests run too, with a bounded run of the parsers' fuzz targets; then the web version in headless Chromium against the release build's
# rowfall-sim. The debug build's tests are those of the clang build, with the same assertions,
# so it is built to prove that it builds, and its tests are not run a fourth time.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh player developer packager web board
jobs=$(nproc)
echo "== format" >&2
scripts/check-format.sh
for preset in release asan debug clang; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  [ "$preset" = debug ] || ctest --preset "$preset"
done
echo "== web build" >&2
scripts/build-web.sh
echo "== web page in headless Chromium" >&2
tests/web/browser_test.py --site build/web --sim build/release/tools/rowfall-sim
