#!/usr/bin/env bash
# Nothing acknowledged is lost: a burst of games is sent to a board over SQLite, the board is
# killed with SIGKILL in the middle of it, and started again on the same database. Every game
# answered 201 must be listed, with its recording whole, and every game listed must be one
# that was sent.
#   killed_server_test.sh ROWFALL_BOARD RECORDING
set -euo pipefail
board=$1
recording=$2
work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill -9 "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
key=$(printf 'c%.0s' $(seq 64))

start() {
  rm -f "$work/server.out"
  "$board" --listen 127.0.0.1:0 --database "sqlite:$work/board.sqlite" --workers 4 \
    --queue 200 >"$work/server.out" 2>"$work/server.err" &
  server=$!
  # Up to 20 s: a loaded machine starts a board and its workers slowly.
  for _ in $(seq 400); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.out" 2>/dev/null)
    [ -z "$port" ] || return 0
    sleep 0.05
  done
  echo "FAIL: the board did not start: $(cat "$work/server.err")" >&2
  exit 1
}

start
# Forty games at once, each the same game with a note of its own, so each is a game apart.
for n in $(seq 40); do
  { cat "$recording"; echo "# game $n"; } >"$work/game$n.sim"
  curl -s -o "$work/answer$n" -w '%{http_code}' -H 'Content-Type: text/plain' \
    -H "X-Rowfall-Name: Burst" -H "X-Rowfall-Key: $key" --data-binary @"$work/game$n.sim" \
    "http://127.0.0.1:$port/api/games" >"$work/status$n" 2>/dev/null &
done
# Killed once the first few are acknowledged, while the rest are being proved and committed.
for _ in $(seq 400); do
  [ "$(grep -l "^201$" "$work"/status* 2>/dev/null | wc -l)" -lt 3 ] || break
  sleep 0.025
done
kill -9 "$server"
wait "$server" 2>/dev/null || true
server=
wait
acknowledged=$(grep -l '^201$' "$work"/status* | wc -l)

start
failures=0
for n in $(seq 40); do
  [ "$(cat "$work/status$n")" = 201 ] || continue
  id=$(sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p' "$work/answer$n")
  got=$(curl -s -o "$work/back$n" -w '%{http_code}' "http://127.0.0.1:$port/api/games/$id")
  if [ "$got" != 200 ] || ! cmp -s "$work/back$n" "$work/game$n.sim"; then
    echo "FAIL: game $n was answered 201 but is not on the board whole after the kill ($got)" >&2
    failures=$((failures + 1))
  fi
done
listed=$(curl -s "http://127.0.0.1:$port/api/scores?all=1&limit=100" | grep -o '"id":"[0-9a-f]*"' | wc -l)
if [ "$listed" -lt "$acknowledged" ] || [ "$listed" -gt 40 ]; then
  echo "FAIL: $listed games listed after the kill, $acknowledged acknowledged" >&2
  failures=$((failures + 1))
fi
echo "killed during a burst: $acknowledged games answered 201, $listed listed after a restart"
[ "$failures" -eq 0 ]
