#!/usr/bin/env bash
# Rebuilds the desktop icons under data/icons/ and the window's (src/platform/sdl/
# window_icon_art.h) from the game's sprites. Run it after changing
# the invader patterns, and commit the result; installing uses the committed files.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ROWFALL_ICON_BUILD:-${TMPDIR:-/tmp}/rowfall-make-icon}"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROWFALL_BUILD_TESTS=OFF \
  -DROWFALL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target make-icon -j "$(nproc)"
"$build/tools/make-icon/make-icon" "$repo/data/icons" "$repo/src/platform/sdl/window/window_icon_art.h"
