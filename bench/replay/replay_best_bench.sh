#!/usr/bin/env bash
# The first picture of a kept game, shown by rowfall --replay-best, on a session of an hour,
# side by side with a bare replay of the same game, in one run of hyperfine:
#   old     --replay-best 1, the best game kept by an earlier version: the whole session of an
#           hour before it in its file, played headless up to the game's start as it is read
#   kept    --replay-best 1, the same game kept as now: a start line, then the game alone
#   bare    --replay of the game's own recording (the reference: nothing is looked for)
# The session is made here: GAMES games one after another, each started at its attract loop's
# first poll and lost by a cannon that never moves (some 50 seconds of play each, and the
# typed GAME OVER between them); the best game is the last, left with Escape in its first
# frame pass, so that each command ends just after the game's first picture: what it times is
# the reading, the window's opening, the start-up and the wave's opening pause (0.6 s, the same
# in all three). The window runs in an Xvfb of its own, its sound on SDL's dummy driver.
#
#   bench/replay/replay_best_bench.sh [--build DIR] [--games N] [--runs N]
#
# Needs Debian's xvfb and hyperfine (the developer's package set of scripts/setup.sh), and a
# release build with the benchmarks (cmake --preset release).
set -euo pipefail
build=build/release games=24 runs=10
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --games) games=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) sed -n '15,15p' "$0" >&2; exit 2 ;;
  esac
done
rowfall=$(realpath "$build/rowfall")
sim=$(realpath "$build/tools/rowfall-sim")
kept=$(realpath "$build/bench/rowfall-kept-game")
for f in "$rowfall" "$sim" "$kept"; do
  [ -x "$f" ] || { echo "missing $f: cmake --preset release && cmake --build --preset release" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

# The session, as a kept game of an earlier version holds it: the whole run up to the game.
version=$("$rowfall" --version | head -1 | awk '{print $NF}')
session=$work/session.sim
{
  echo "# rowfall $version recording: replay it with rowfall --replay FILE, or rowfall-sim FILE"
  echo "clock 20:00:00.00"
  for g in $(seq 1 "$games"); do echo "at attract $g poll 1 key enter"; done
  echo "at game $games wave 1 frame 1 key esc"
  echo "at game $games end stop"
} >"$session"
summary=$("$sim" "$session" 2>&1 >/dev/null | tail -1)
refreshes=$(sed -n 's/.* at refresh \([0-9]*\) .*/\1/p' <<<"$summary")
[ -n "$refreshes" ] || { echo "the session did not run: $summary" >&2; exit 1; }
"$kept" "$session" "$games" >"$work/own.sim"

# A store for each kept file, its table naming it as the best score.
store() {
  mkdir -p "$work/$1/data/rowfall" "$work/$1/state/rowfall/games"
  cp "$2" "$work/$1/state/rowfall/games/2027-01-01-00-00-00.sim"
  echo "10 1 0 2027-01-01 00:00:00 0:01 2027-01-01-00-00-00.sim" >"$work/$1/data/rowfall/scores"
}
store old "$session"
store kept "$work/own.sim"
mkdir -p "$work/config"

Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=:97 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=$work/config
run() { echo "env XDG_DATA_HOME=$work/$1/data XDG_STATE_HOME=$work/$1/state $rowfall --window=640x480 --no-history ${*:2}"; }
echo "session: $games games, $refreshes refreshes ($(awk "BEGIN{printf \"%.1f\", $refreshes/70.086/60}") minutes); old file $(wc -c <"$session") bytes, kept file $(wc -c <"$work/own.sim") bytes"
hyperfine --runs "$runs" --warmup 1 -N \
  -n old "$(run old --replay-best 1)" \
  -n kept "$(run kept --replay-best 1)" \
  -n bare "$(run kept --replay "$work/own.sim")"
