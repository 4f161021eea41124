#!/usr/bin/env bash
# A disk that fills under the board: a file-size limit of 256 KiB on a board over SQLite. Games
# are answered 201 until the database cannot grow, then 503 with Retry-After, never 201; the
# board stays up, and every game answered 201 is still there.
#   full_disk_test.sh ROWFALL_BOARD RECORDING
set -euo pipefail
board=$1
recording=$2
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
key=$(printf 'e%.0s' $(seq 64))
(ulimit -f 256 && exec "$board" --listen 127.0.0.1:0 --database "sqlite:$work/board.sqlite" \
  --workers 1) >"$work/out" 2>"$work/err" &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out" 2>/dev/null)
  [ -z "$port" ] || break
  sleep 0.05
done
[ -n "$port" ] || { echo "FAIL: the board did not start: $(cat "$work/err")" >&2; exit 1; }
entered=() full=0
for n in $(seq 60); do
  { cat "$recording"; echo "# game $n"; } >"$work/game.sim"
  status=$(curl -s -D "$work/headers" -o "$work/answer" -w '%{http_code}' \
    -H 'Content-Type: text/plain' -H 'X-Rowfall-Name: Full' -H "X-Rowfall-Key: $key" \
    --data-binary @"$work/game.sim" "http://127.0.0.1:$port/api/games")
  case $status in
    201) entered+=("$(sed -n 's/.*"id":"\([0-9a-f]*\)".*/\1/p' "$work/answer")") ;;
    503) grep -qi '^Retry-After:' "$work/headers" || { echo "FAIL: 503 without Retry-After" >&2; exit 1; }
         full=$((full + 1)) ;;
    *) echo "FAIL: game $n answered $status: $(cat "$work/answer")" >&2; exit 1 ;;
  esac
done
[ "$full" -gt 0 ] || { echo "FAIL: the file-size limit was never reached" >&2; exit 1; }
[ "${#entered[@]}" -gt 0 ] || { echo "FAIL: no game was entered before the disk was full" >&2; exit 1; }
kill -0 "$server" || { echo "FAIL: the board died: $(cat "$work/err")" >&2; exit 1; }
for id in "${entered[@]}"; do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/games/$id")" = 200 ] ||
    { echo "FAIL: game $id was answered 201 but is gone" >&2; exit 1; }
done
echo "a full disk: ${#entered[@]} games entered, then $full answered 503"
