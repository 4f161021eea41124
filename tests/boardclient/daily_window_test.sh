#!/usr/bin/env bash
# The game of the day played in the real window under a virtual X display: `rowfall --daily`
# asks a board started here for the day's clock, the run and its kept game begin from it, and
# the kept game, sent to the board, enters the day's table.
#   daily_window_test.sh ROWFALL ROWFALL_BOARD WHOLE_GAME_RECORDING WORK_DIR
set -euo pipefail
rowfall=$1 board_program=$2 whole_game=$3 work=$4
for tool in Xvfb xdotool curl; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  XDG_STATE_HOME=$work/state SDL_AUDIODRIVER=dummy
games=$XDG_STATE_HOME/rowfall/games

xvfb= game= board=
trap '[ -n "$game" ] && kill "$game" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null;
      [ -n "$board" ] && kill "$board" 2>/dev/null; true' EXIT
# Waits up to 30 s for a condition; a wait, not a measurement.
await() {
  for _ in $(seq 300); do
    eval "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: waited in vain for: $2" >&2
  exit 1
}

"$board_program" --listen 127.0.0.1:0 --database "sqlite:$work/board.sqlite" --workers 1 \
  >"$work/board.out" 2>"$work/board.err" &
board=$!
await 'grep -q "listening on" "$work/board.out"' "the board"
url=$(sed -n 's|.*listening on \(http://[0-9.:]*\)/.*|\1|p' "$work/board.out")
daily=$(curl -sf "$url/api/daily")
clock=$(printf '%s' "$daily" | sed -n 's/.*"clock":"\([0-9:.]*\)".*/\1/p')
date=$(printf '%s' "$daily" | sed -n 's/.*"date":"\([0-9-]*\)".*/\1/p')
[ -n "$clock" ] && [ -n "$date" ] || { echo "FAIL: no game of the day in: $daily" >&2; exit 1; }

# The name is claimed first with a game that scored, so that the day's game enters the table
# whatever it scores.
key=$(printf 'k%.0s' $(seq 64) | tr k 7)
sed '/^at game 1 end expect/q' "$whole_game" >"$work/claim.sim"
echo "at game 1 end stop" >>"$work/claim.sim"
curl -sf -H 'Content-Type: text/plain' -H 'X-Rowfall-Name: Ace' -H "X-Rowfall-Key: $key" \
  --data-binary @"$work/claim.sim" "$url/api/games" >"$work/claim.json" ||
  { echo "FAIL: the claiming game was not entered" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
await '[ -s "$work/display" ]' "Xvfb's display number"
export DISPLAY=:$(head -1 "$work/display")

"$rowfall" --daily --board="$url" --record "$work/daily.sim" --no-focus-pause --scale=2 \
  2>"$work/game.log" &
game=$!
await 'xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1' "the window"
xdotool search --onlyvisible --pid "$game" windowactivate --sync >/dev/null 2>&1 || true
await 'xdotool key Return; ls "$games"/*.sim >/dev/null 2>&1' "the game's recording"
sleep 0.8  # the wave's opening pause
for _ in 1 2 3 4 5; do
  xdotool keydown space
  sleep 0.15
  xdotool keyup space
  sleep 0.3
done
xdotool key Escape
await 'grep -q "^at game 1 end stop" "$games"/*.sim' "the kept game's end"
xdotool key Escape
wait "$game"
game=

grep -qx "rowfall: the game of the day $date: the run starts from $clock" "$work/game.log" ||
  { echo "FAIL: the window did not say the game of the day:" >&2; cat "$work/game.log" >&2; exit 1; }
kept=$(ls "$games"/*.sim)
for file in "$work/daily.sim" "$kept"; do
  grep -qx "clock $clock" "$file" ||
    { echo "FAIL: $file does not start from $clock:" >&2; head -3 "$file" >&2; exit 1; }
done
grep -q "^start game 1 " "$kept" || { echo "FAIL: the kept game is not game 1" >&2; exit 1; }

curl -s -H 'Content-Type: text/plain' -H 'X-Rowfall-Name: Ace' -H "X-Rowfall-Key: $key" \
  --data-binary @"$kept" "$url/api/games" >"$work/daily.json"
grep -q "\"daily\":{\"date\":\"$date\",\"entered\":true" "$work/daily.json" ||
  { echo "FAIL: the day's game did not enter its table:" >&2; cat "$work/daily.json" >&2; exit 1; }
id=$(sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p' "$work/daily.json")
table=$(curl -sf "$url/api/daily/scores")
printf '%s' "$table" | grep -q "\"id\":\"$id\"" ||
  { echo "FAIL: the day's table does not list it: $table" >&2; exit 1; }
echo "the game of the day $date from $clock: kept, entered, listed"
