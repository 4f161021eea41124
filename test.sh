#!/usr/bin/env bash
# Builds and runs every test: a release build, then the same tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the web version in headless Chromium against the release
# build's rowfall-sim. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh player developer packager web
jobs=$(nproc)
for preset in release asan; do
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
done
echo "== web build" >&2
scripts/build-web.sh
echo "== web page in headless Chromium" >&2
tests/web/browser_test.py --site build/web --sim build/release/tools/rowfall-sim
