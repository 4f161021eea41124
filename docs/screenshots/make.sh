#!/usr/bin/env bash
# Renders the README's screenshots from the scripts beside this file. Each NAME.sim is run by
# rowfall-sim, whose "dump screen screen.png" writes the 320 x 200 indexed surface; that is
# scaled to the 4:3 picture the window shows and written as NAME.png here: nearest neighbour
# x4 to 1280 x 800, so every pixel stays a sharp block, then a smooth resize to 1280 x 960
# for the display's tall pixels, so no row comes out thicker than the others.
#
# ROWFALL_SIM names a rowfall-sim to use (a path, relative or not, or a command on PATH);
# otherwise one is built in a directory under /tmp. Needs ImageMagick's convert.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"

sim="${ROWFALL_SIM:-}"
if [ -n "$sim" ]; then
  # The scripts run in a directory of their own, so a relative path is made whole first.
  case "$sim" in
    */*) sim="$(cd "$(dirname "$sim")" && pwd)/$(basename "$sim")" ;;
    *) sim="$(command -v "$sim")" || { echo "make.sh: no $ROWFALL_SIM on PATH" >&2; exit 2; } ;;
  esac
  [ -x "$sim" ] || { echo "make.sh: ROWFALL_SIM=$ROWFALL_SIM is not a program" >&2; exit 2; }
else
  build="${TMPDIR:-/tmp}/rowfall-screenshots"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROWFALL_BUILD_TESTS=OFF \
    -DROWFALL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target rowfall-sim -j "$(nproc)" >/dev/null
  sim="$build/tools/rowfall-sim"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for script in "$here"/*.sim; do
  name="$(basename "$script" .sim)"
  rm -f "$work/screen.png"
  (cd "$work" && "$sim" "$script" --quiet)
  # -strip leaves out the time stamps, so an unchanged game gives byte-identical files.
  convert "$work/screen.png" -filter point -resize 400% -filter Triangle -resize '1280x960!' \
    -strip "$here/$name.png"
  echo "$here/$name.png"
done
