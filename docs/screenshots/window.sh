#!/usr/bin/env bash
# Takes the README's pictures of the real window: the game built in build/release (or ROWFALL,
# a path), on a virtual X display of its own, at 960 x 720 in the sharp look with the hint
# shown; the attract screen, then a wave a few seconds into a game played with xdotool's keys.
# Writes window-attract.png and window-wave.png here. Needs Xvfb, xdotool and ImageMagick.
#   docs/screenshots/window.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
rowfall="${ROWFALL:-$here/../../build/release/rowfall}"
[ -x "$rowfall" ] || { echo "window.sh: no game at $rowfall (build the release preset)" >&2; exit 2; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "window.sh: needs $tool" >&2; exit 2; }
done
work="$(mktemp -d)"
xvfb= game=
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  XDG_STATE_HOME=$work/state SDL_AUDIODRIVER=dummy
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
"$rowfall" --window=960x720 --no-history --no-focus-pause 2>"$work/game.log" &
game=$!
for _ in $(seq 100); do xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1 && break; sleep 0.1; done
window=$(xdotool search --onlyvisible --pid "$game" | head -1) ||
  { echo "window.sh: the window never showed" >&2; cat "$work/game.log" >&2; exit 1; }
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# The window as it stands on the display, without anything around it.
shot() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$here/$1.png"
  echo "$here/$1.png"
}
sleep 2
shot window-attract
xdotool key Return
sleep 1.0
xdotool keydown Right
for _ in 1 2 3; do
  xdotool keydown space
  sleep 0.1
  xdotool keyup space
  sleep 0.4
done
xdotool keyup Right
shot window-wave
xdotool key Escape
sleep 0.5
xdotool key Escape
wait "$game" || true
game=
