#!/usr/bin/env bash
# Builds the web version into build/web/ with Debian's emscripten: the page (index.html), its
# script, rowfall.js and rowfall.wasm. Serve that folder over HTTP to play, for instance:
#   (cd build/web && python3 -m http.server 8000)   and open http://localhost:8000/
set -euo pipefail
cd "$(dirname "$0")/.."
adplug=$(scripts/web-deps.sh)
# emcc's optimizer needs Debian's JavaScript modules (acorn), wherever node comes from.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The build's own files stay in build/web-build; build/web holds only what is served.
emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release \
  -DROWFALL_ADPLUG_SOURCE="$adplug" -DROWFALL_WEB_OUTPUT="$PWD/build/web" \
  -DROWFALL_BUILD_TESTS=OFF -DROWFALL_BUILD_BENCH=OFF >/dev/null
cmake --build build/web-build -j "$(nproc)"
