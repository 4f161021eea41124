#!/usr/bin/env bash
# The board's figures, each beside its reference in the same run (docs/performance.md):
#   - games proved and committed a second on two cores, over SQLite and over PostgreSQL,
#     against the bare proof rate of the same recording on the same two cores;
#   - GET /api/scores?limit=10 under 64 connections (wrk), against the smallest server of the
#     same HTTP library answering a constant, on the same two cores;
#   - two servers over one PostgreSQL against one.
# The servers run on cores 0-1 (a second server on 2-3), wrk on the cores after them.
#   bench/board/board_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
seconds=${BOARD_BENCH_SECONDS:-10}
work=$(mktemp -d)
chmod 755 "$work"  # PostgreSQL's own user reaches its folder inside
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ ! -d "$work/pg" ] || $pg_as "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
pg_bin=/usr/lib/postgresql/15/bin
pg_as=
[ "$(id -u)" -ne 0 ] || pg_as="setpriv --reuid=65534 --regid=65534 --clear-groups"

# A kept game: the committed whole game up to its first game's end, and a stop.
recording=$work/game.sim
sed -n '1,/^at game 1 end expect/p' "$here/../../docs/recordings/whole_game.sim" >"$recording"
echo "at game 1 end stop" >>"$recording"
export RECORDING=$recording

# start NAME CORES ARGS...: a board in the background; its port in $port.
start() {
  local name=$1 cores=$2
  shift 2
  taskset -c "$cores" "$build/rowfall-board" --listen 127.0.0.1:0 --trusted-proxy 127.0.0.1 \
    --games-per-name 100000000 --queue 256 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 200); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/$name.out")
    [ -z "$port" ] || return 0
    sleep 0.05
  done
  echo "board_bench: the board did not start: $(cat "$work/$name.err")" >&2
  exit 1
}
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
}

submit() {  # PORT CORES [RUN]: wrk's "entered N games/s" line; RUN tells two at once apart
  taskset -c "$2" wrk -t2 -c16 -d"${seconds}s" -s "$here/submit.lua" "http://127.0.0.1:$1" \
    -- "${3:-A}" |
    sed -n 's/^entered \([0-9.]*\) games\/s.*/\1/p'
}

echo "== proving: bare, then through the board, on cores 0-1"
bare=$(taskset -c 0,1 "$build/bench/rowfall-board-proof-rate" "$recording" 2 "$seconds")
echo "bare proofs: $bare games/s"
start sqlite 0,1 --workers 2 --database "sqlite:$work/board.sqlite"
sqlite=$(submit "$port" 4-7)
stop_all
echo "SQLite board: $sqlite games/s ($(echo "scale=2; $sqlite / $bare" | bc) of bare)"

mkdir -p "$work/pg"
[ -z "$pg_as" ] || chown 65534:65534 "$work/pg"
$pg_as "$pg_bin/initdb" -D "$work/pg/data" -A trust -U board >/dev/null
# The database on cores of its own, away from the boards' and wrk's.
taskset -c 8-11 $pg_as "$pg_bin/pg_ctl" -D "$work/pg/data" -w -l "$work/pg/log" \
  -o "-k $work/pg -c listen_addresses=''" start >/dev/null
pg_url="postgresql:///postgres?host=$work/pg&user=board"
start pg1 0,1 --workers 2 --database "$pg_url"
pg_one=$(submit "$port" 4-7)
stop_all
echo "PostgreSQL board: $pg_one games/s ($(echo "scale=2; $pg_one / $bare" | bc) of bare)"
start pg1 0,1 --workers 2 --database "$pg_url"
port1=$port
start pg2 2,3 --workers 2 --database "$pg_url"
port2=$port
submit "$port1" 4,5 A >"$work/two1" &
first=$!
submit "$port2" 6,7 B >"$work/two2"
wait "$first"
pg_two=$(echo "$(cat "$work/two1") + $(cat "$work/two2")" | bc)
stop_all
echo "two PostgreSQL boards: $pg_two games/s ($(echo "scale=2; $pg_two / $pg_one" | bc) of one)"

echo "== reading the table of ten under 64 connections, servers on cores 0-1"
start reads 0,1 --workers 2 --database "sqlite:$work/board.sqlite"
read_port=$port
taskset -c 4-7 wrk -t4 -c64 -d"${seconds}s" --latency "http://127.0.0.1:$read_port/api/scores?limit=10" >"$work/reads"
stop_all
taskset -c 0,1 "$build/bench/rowfall-board-constant" 18097 2 &
pids+=($!)
sleep 0.3
taskset -c 4-7 wrk -t4 -c64 -d"${seconds}s" --latency "http://127.0.0.1:18097/" >"$work/constant"
stop_all
rate() { sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p' "$1"; }
p99() { sed -n 's/^ *99% *\(.*\)/\1/p' "$1"; }
echo "table of ten: $(rate "$work/reads") req/s, p99 $(p99 "$work/reads")"
echo "constant:     $(rate "$work/constant") req/s, p99 $(p99 "$work/constant")"
echo "table / constant: $(echo "scale=2; $(rate "$work/reads") / $(rate "$work/constant")" | bc)"
