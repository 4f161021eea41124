#!/usr/bin/env bash
# A game played in the real window (a virtual X display of its own, xdotool's keys) under a
# file-size limit (ulimit -f) that its recording and its kept game outgrow: the window does
# not die of the limit; each file says so once and play goes on; the recording stands cut back
# to its last whole line and replays as far as it goes; the game that could not be kept leaves
# no file in the games folder.
#   size_limit_test.sh ROWFALL ROWFALL_SIM WORK_DIR
set -euo pipefail
rowfall=$1 sim=$2 work=$3
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  XDG_STATE_HOME=$work/state SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
games=$XDG_STATE_HOME/rowfall/games
recording=$work/rec.sim

xvfb= game=
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; true' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Waits up to 30 s for a condition; a wait, not a measurement.
await() {
  for _ in $(seq 300); do
    eval "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: waited in vain for: $2" >&2
  cat "$work/game.log" >&2 2>/dev/null || true
  exit 1
}
await '[ -s "$work/display" ]' "Xvfb's display number"
export DISPLAY=:$(head -1 "$work/display")
await 'xprop -root >/dev/null 2>&1' "the X server to answer"

# 2 KiB a file (bash counts the limit in KiB): a few seconds of moving outgrow it.
(
  ulimit -f 2
  exec "$rowfall" --no-focus-pause --scale=1 --record "$recording" 2>"$work/game.log"
) &
game=$!
await '! kill -0 "$game" 2>/dev/null || xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1' \
  "the window"
kill -0 "$game" 2>/dev/null || { echo "FAIL: the window never opened" >&2; cat "$work/game.log" >&2; exit 1; }
xdotool search --onlyvisible --pid "$game" windowactivate --sync >/dev/null 2>&1 || true
await 'xdotool key Return; ls "$games"/*.sim >/dev/null 2>&1' "the game's recording"
sleep 0.8  # the wave's opening pause
# Every change of the keys held is a line of both files.
for _ in $(seq 60); do
  xdotool keydown Right
  sleep 0.05
  xdotool keyup Right
  sleep 0.05
  grep -q "is not kept" "$work/game.log" && grep -q "cannot write the recording" "$work/game.log" &&
    break
done
await 'grep -q "is not kept" "$work/game.log"' "the kept game's message"
await 'grep -q "cannot write the recording" "$work/game.log"' "the recording's message"
# Play went on: the window is still there and takes Escape twice (the game, then the program).
kill -0 "$game" || { echo "FAIL: the window ended under the limit" >&2; cat "$work/game.log" >&2; exit 1; }
xdotool key Escape
sleep 0.5
xdotool key Escape
status=0
wait "$game" || status=$?
game=
[ "$status" -eq 0 ] || { echo "FAIL: the window exited $status" >&2; cat "$work/game.log" >&2; exit 1; }
cat "$work/game.log"
[ "$(grep -c "cannot write the recording" "$work/game.log")" -eq 1 ] &&
  [ "$(grep -c "File too large; this game is not kept" "$work/game.log")" -eq 1 ] ||
  { echo "FAIL: not one message for each file" >&2; exit 1; }
size=$(stat -c %s "$recording")
[ "$size" -gt 0 ] && [ "$size" -le 2048 ] || { echo "FAIL: the recording holds $size bytes" >&2; exit 1; }
[ "$(tail -c 1 "$recording" | od -An -c | tr -d ' ')" = '\n' ] ||
  { echo "FAIL: the recording ends inside a line: $(tail -n 1 "$recording")" >&2; exit 1; }
"$sim" "$recording" --quiet --max-refreshes 200000 >/dev/null 2>"$work/replay.err" ||
  { echo "FAIL: the cut recording does not replay" >&2; cat "$work/replay.err" >&2; exit 1; }
left=$(ls -A "$games")
[ -z "$left" ] || { echo "FAIL: the game not kept left [$left]" >&2; exit 1; }
echo "size limit: the window played on; the recording stands at $size bytes of whole lines"
