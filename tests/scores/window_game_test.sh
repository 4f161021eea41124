#!/usr/bin/env bash
# A game played in the real window under a virtual X display, with xdotool's keys: it ends in
# the table of best scores, `rowfall --scores` lists it, and its recording replays in
# rowfall-sim to the score the table gives, with every checkpoint held.
#   window_game_test.sh ROWFALL ROWFALL_SIM WORK_DIR
set -euo pipefail
rowfall=$1 sim=$2 work=$3
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  XDG_STATE_HOME=$work/state SDL_AUDIODRIVER=dummy
games=$XDG_STATE_HOME/rowfall/games
table=$XDG_DATA_HOME/rowfall/scores

xvfb= game=
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; true' EXIT
# Xvfb picks a free display number itself and writes it on the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Waits up to 30 s for a condition; a wait, not a measurement.
await() {
  for _ in $(seq 300); do
    eval "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: waited in vain for: $2" >&2
  exit 1
}
await '[ -s "$work/display" ]' "Xvfb's display number"
export DISPLAY=:$(head -1 "$work/display")

"$rowfall" --no-focus-pause --scale=2 2>"$work/game.log" &
game=$!
await 'xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1' "the window"
xdotool search --onlyvisible --pid "$game" windowactivate --sync >/dev/null 2>&1 || true
# Any key starts the game; keys typed before the attract screen's first poll are emptied
# away, so Return is pressed until the game's recording is there.
await 'xdotool key Return; ls "$games"/*.sim >/dev/null 2>&1' "the game's recording"
# Some play: a step out from behind the shield, a few shots, then Escape ends the game in
# the middle of its wave. (What it scores is whatever it scores; the table must agree.)
sleep 0.8  # the wave's opening pause
xdotool keydown Right
sleep 0.4
xdotool keyup Right
for _ in 1 2 3 4 5 6 7 8 9 10; do
  xdotool keydown space
  sleep 0.15
  xdotool keyup space
  sleep 0.3
done
xdotool key Escape
await '[ -s "$table" ]' "the table of best scores"
xdotool key Escape
wait "$game"
game=

status=0
"$rowfall" --scores >"$work/scores.txt" 2>"$work/scores.err" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: rowfall --scores exited $status" >&2; cat "$work/scores.err" >&2; exit 1; }
cat "$work/scores.txt"
# A game that hit nothing is kept but is no best score: its recording is there, the table empty.
kept=$(ls "$games"/*.sim)
if grep -q "^at game 1 end expect score=0 " "$kept"; then
  grep -q '^No scores yet' "$work/scores.txt" ||
    { echo "FAIL: a game of no score is listed" >&2; exit 1; }
  echo "window game: no points, kept as $(basename "$kept") and not listed"
  exit 0
fi
[ "$(grep -c '^ *[0-9]*\. ' "$work/scores.txt")" -eq 1 ] || { echo "FAIL: not one entry" >&2; exit 1; }
score=$(awk '/^ *1\. / { print $2 }' "$work/scores.txt")
recording=$(awk '/^ *1\. / { print $NF }' "$work/scores.txt")
[ -f "$recording" ] || { echo "FAIL: the listed recording $recording is not there" >&2; exit 1; }
# The window said nothing of a recording that did not prove its score.
! grep -q "not entered" "$work/game.log" || { cat "$work/game.log" >&2; exit 1; }

# The recording replays headless to the table's score, every checkpoint holding.
grep -q "^at game 1 end expect score=$score " "$recording" ||
  { echo "FAIL: the recording's last checkpoint is not of score $score" >&2; exit 1; }
sed 's/^at game 1 end stop$/at game 1 end dump state score\n&/' "$recording" >"$work/replay.sim"
"$sim" "$work/replay.sim" --quiet >"$work/replay.out" 2>"$work/replay.err" ||
  { echo "FAIL: rowfall-sim did not replay it" >&2; cat "$work/replay.err" >&2; exit 1; }
grep -q " score=$score\$" "$work/replay.out" ||
  { echo "FAIL: the replay's score is not $score:" >&2; cat "$work/replay.out" >&2; exit 1; }
echo "window game: $score points, proved by $(basename "$recording")"
