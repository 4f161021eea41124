#!/usr/bin/env bash
# The window sends its games to a real rowfall-board that the test starts on 127.0.0.1 over
# SQLite in a folder of its own, with games played on a virtual X display of the test's own
# (Xvfb, xdotool's keys). PART is one of:
#   sends   a game played is on the board (rowfall --board-scores lists it) and leaves the
#           outbox; a game the board refuses (422) is said once, kept in outbox/refused/ and
#           never sent again
#   waits   a board that cannot take the game (503: its database is locked by another program)
#           leaves it in the outbox; once the board is well again the next start sends it
#   quits   the board stops answering during the send: the window closes at once and the program
#           ends without waiting for the board; the game stays in the outbox and the next start
#           sends it
#   window_board_test.sh ROWFALL ROWFALL_BOARD WORK_DIR PART
set -euo pipefail
rowfall=$1 board=$2 work=$3 part=$4
for tool in Xvfb xdotool sqlite3; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/home" "$work/config/rowfall"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
  XDG_STATE_HOME=$work/state SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
games=$XDG_STATE_HOME/rowfall/games
outbox=$XDG_STATE_HOME/rowfall/outbox
database=$work/board.sqlite

xvfb= game= server= lock=
cleanup() {
  [ -z "$game" ] || kill "$game" 2>/dev/null || true
  [ -z "$server" ] || { kill -CONT "$server"; kill "$server"; } 2>/dev/null || true
  [ -z "$lock" ] || kill "$lock" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$server" ]; then
    echo "the board (process $server): $(cat "/proc/$server/stat" 2>/dev/null || echo gone)" >&2
  fi
  for log in "$work"/run*.log "$work/board.err"; do
    [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}
# Waits up to 30 s for a condition; a wait, not a measurement.
await() {
  for _ in $(seq 300); do
    eval "$1" && return 0
    sleep 0.1
  done
  fail "waited in vain for: $2"
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
await '[ -s "$work/display" ]' "Xvfb's display number"
export DISPLAY=:$(head -1 "$work/display")
await 'xdotool getmouselocation >/dev/null 2>&1' "the X server to answer"

"$board" --listen 127.0.0.1:0 --database "sqlite:$database" --workers 1 \
  >"$work/board.out" 2>"$work/board.err" &
server=$!
await 'grep -q "listening on" "$work/board.out"' "the board"
url=$(sed -n 's|.*listening on \(http://127.0.0.1:[0-9]*\)/.*|\1|p' "$work/board.out")
# The board and the name from the settings file, as a player sets them.
printf 'board = %s\nname = Ace\n' "$url" >"$XDG_CONFIG_HOME/rowfall/rowfall.conf"

# start: the window, its standard error in run-N.log ($log).
runs=0 log=
start() {
  runs=$((runs + 1))
  log=$work/run-$runs.log
  "$rowfall" --no-focus-pause --scale=1 2>"$log" &
  game=$!
  await 'xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1' "the window"
  xdotool search --onlyvisible --pid "$game" windowactivate --sync >/dev/null 2>&1 || true
}
# quit: Escape on the attract screen ends the program, which must end well.
quit() {
  xdotool key Escape
  local status=0
  wait "$game" || status=$?
  game=
  [ "$status" -eq 0 ] || fail "the window exited $status"
}
# play: games from the attract screen, each a step out from behind the shield and a few shots
# ended by Escape, until one scores (a game that scored nothing is never sent); $kept is its
# file's name. An Escape that comes while the game stands still after a lost cannon ends the
# program too: then it is started again, unless `play last` was asked for ($ended says so).
kept= ended=
count_games() { (ls "$games" 2>/dev/null || true) | wc -l; }
play() {
  ended=
  for _ in 1 2 3 4 5; do
    [ -n "$game" ] || start
    local before
    before=$(count_games)
    await 'xdotool key Return; [ "$(count_games)" -gt "$before" ]' "a game"
    kept=$(ls -t "$games" | head -n 1)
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
    await 'grep -q "^at game [0-9]* end stop" "$games/$kept"' "the end of $kept"
    sleep 0.3
    if ! xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1; then
      local status=0
      wait "$game" || status=$?
      game=
      [ "$status" -eq 0 ] || fail "the window exited $status"
      ended=yes
    fi
    if ! grep -q "^at game [0-9]* end expect score=0 " "$games/$kept"; then
      [ -n "$game" ] || [ "${1:-}" = last ] || start
      return 0
    fi
  done
  fail "five games hit nothing"
}
# said TEXT: some run of the window has said TEXT.
said() { cat "$work"/run-*.log | grep -q -- "$1"; }
score_of() { sed -n 's/^at game [0-9]* end expect score=\([0-9]*\) .*/\1/p' "$1"; }
waiting() { (cd "$outbox" 2>/dev/null && ls -- *.sim 2>/dev/null) || true; }
# listed SCORE: rowfall --board-scores lists Ace with SCORE.
listed() {
  "$rowfall" --board-scores >"$work/scores.txt" 2>"$work/scores.err" ||
    fail "rowfall --board-scores: $(cat "$work/scores.err")"
  grep -Eq "^ +1\. +$1  .* Ace " "$work/scores.txt" ||
    fail "the board does not list Ace with $1: $(cat "$work/scores.txt")"
}

case $part in
  sends)
    start
    play
    await 'said "took $kept: "' "the board to take $kept"
    quit
    listed "$(score_of "$games/$kept")"
    [ -z "$(waiting)" ] || fail "left in the outbox: $(waiting)"
    [ -n "$ended" ] || ! grep -q "cannot take" "$log" || fail "the game was not sent at once"
    # A recording edited to claim more than it scored, waiting from an earlier run; the game
    # played, again, behind it, which the board has already: that answer says the start has
    # gone through the outbox.
    tampered=2000-01-01-00-00-00.sim behind=2099-12-31-00-00-00.sim
    sed 's/^\(at game [0-9]* end expect score=\)/\19/' "$games/$kept" >"$outbox/$tampered"
    cp "$games/$kept" "$outbox/$behind"
    start
    await 'grep -q "had $behind already" "$log"' "the start to send what waited"
    quit
    [ "$(grep -c "refuses $tampered: HTTP 422: " "$log")" -eq 1 ] || fail "the refusal is not said once"
    [ "$(wc -l <"$log")" -eq 2 ] || fail "more than the two lines"
    [ -f "$outbox/refused/$tampered" ] || fail "the refused game is not kept in refused/"
    [ -z "$(waiting)" ] || fail "left in the outbox: $(waiting)"
    # The next start sends nothing of it again: the board saw one refusal.
    cp "$games/$kept" "$outbox/$behind"
    start
    await 'grep -q "had $behind already" "$log"' "the second start to send what waited"
    quit
    ! grep -q "refuses" "$log" || fail "the refused game was sent again"
    [ "$(grep -c "refused a game" "$work/board.err")" -eq 1 ] || fail "the board saw the game again"
    echo "sends: $kept on the board; $tampered refused once and kept"
    ;;
  waits)
    # Another program holds the database's write lock: the board answers 503 after its wait.
    mkfifo "$work/lock.in"
    sqlite3 "$database" <"$work/lock.in" >"$work/lock.out" 2>&1 &
    lock=$!
    exec 8>"$work/lock.in"
    echo "BEGIN IMMEDIATE; SELECT 'held';" >&8
    await 'grep -q held "$work/lock.out"' "the database's lock"
    start
    play
    await 'said "cannot take games now: HTTP 503: "' "the board's 503"
    quit
    [ "$(waiting)" = "$kept" ] || fail "the outbox holds [$(waiting)], not $kept"
    # The board is well again; the next start sends the game that waited.
    exec 8>&-
    wait "$lock" || true
    lock=
    start
    await 'said "took $kept: "' "the next start to send $kept"
    quit
    [ -z "$(waiting)" ] || fail "left in the outbox: $(waiting)"
    listed "$(score_of "$games/$kept")"
    echo "waits: $kept waited through a 503 and went at the next start"
    ;;
  quits)
    start
    # The board stops answering: connections are taken, nothing comes back.
    kill -STOP "$server"
    play last
    if [ -z "$ended" ]; then
      xdotool key Escape
      await '! xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1' "the window to close"
      status=0
      wait "$game" || status=$?
      game=
      [ "$status" -eq 0 ] || fail "the window exited $status"
    fi
    # All of it while the board was stopped: nothing waited for its answer.
    [ "$(awk '{ print $3 }' "/proc/$server/stat")" = T ] || fail "the board did not stay stopped"
    [ "$(waiting)" = "$kept" ] || fail "the outbox holds [$(waiting)], not $kept"
    kill -CONT "$server"
    start
    await 'grep -Eq "(took $kept: |had $kept already)" "$log"' "the next start to send $kept"
    quit
    [ -z "$(waiting)" ] || fail "left in the outbox: $(waiting)"
    listed "$(score_of "$games/$kept")"
    echo "quits: $kept stayed in the outbox and went at the next start"
    ;;
  *) fail "no part $part" ;;
esac
