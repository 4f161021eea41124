#!/usr/bin/env bash
# Builds the game alone (release) and starts it; arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh player
cmake --preset game >/dev/null
cmake --build --preset game -j "$(nproc)" --target rowfall
exec build/game/rowfall "$@"
