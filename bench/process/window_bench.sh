#!/usr/bin/env bash
# The window side by side with two references of the same picture, in one run: starts rowfall,
# the same-look presenter and the one-draw presenter (bench/presenter/minimal_presenter.cpp) in
# turn, in interleaved rounds (the order rotating), on one virtual display (Xvfb, or weston
# with --server wayland), at the same window size, and measures each for the
# same number of seconds:
#   cpu       the whole process's CPU time, as a share of one core (/proc/PID/stat)
#   +server   the same with the display server's (Xvfb's or weston's) over the same time
#   present/s pictures drawn a second (rowfall draws a picture only when it changed)
#   shown/s   retraces a second whose picture was shown, changed or not (a late one is given
#             up, so that showing pictures never slows the game): 70.086 when none is
#   interval  the time between two pictures shown: p50, p99 and max, in ms
#   phase     when each picture was up, after the start of its refresh: p50, p99 and max, in
#             ms (its spread is the jitter of the pictures shown)
#   wake      how late the retrace wait woke after its deadline: p50, p99, max, in ms
#   frames/s  the game's own frame passes a second (retrace waits, whether or not their picture
#             was shown); "paced" leaves out the time given up in stalls (the game's own
#             one-second pauses after a lost cannon)
#   peak MB   the process's peak resident memory (VmHWM), read as the run ends
# "rowfall-no-audio" is rowfall with no audio device at all (SDL_AUDIODRIVER names none that
# exists, so the game runs silently): beside "rowfall" it measures what the sound costs.
# "rowfall-muted" is rowfall with --mute; "rowfall-muted-before" the same from the build that
# --before names (another build of the game, say of an earlier commit), so that one run
# measures a change to what the muted sound costs.
# Scenes: "wave", a game started with Space and nobody at the keys (X11 only: the key is sent
# with xdotool); "play", the recording docs/recordings/level3_ship.sim replayed (real play: the
# cannon moving and firing, invaders hit); "attract", the attract loop.
# Weston runs on its X11 backend in an Xvfb of its own (and +server counts both): its headless
# backend offers no seat, and SDL 2.26's Wayland driver crashes in SDL_Init without one.
# Rowfall and the same-look presenter write their timing through ROWFALL_TIMING_LOG; sound goes
# to SDL's dummy driver. --load N runs N busy loops beside them for the whole run.
#
#   bench/process/window_bench.sh [--build DIR] [--seconds N] [--rounds N]
#                                 [--sizes "1280x960 640x480"] [--scenes "wave play attract"]
#                                 [--server x11|wayland] [--presenter auto|gl|surface]
#                                 [--programs "rowfall rowfall-no-audio rowfall-muted
#                                               rowfall-muted-before same-look one-draw"]
#                                 [--before DIR] [--load N]
#                                 [--keep DIR]     (keeps the timing logs there)
#
# Needs Debian's xvfb and xdotool, or weston (the developer's package set of scripts/setup.sh),
# and a release build with the benchmarks (cmake --preset release). On these virtual displays
# OpenGL is Mesa's software rasteriser (llvmpipe), so every figure is the CPU's.
set -euo pipefail
build=build/release seconds=10 rounds=3 sizes="1280x960 640x480" scenes="wave play attract"
server=x11 presenter=auto programs="rowfall same-look one-draw" load=0 keep= before=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds | --pairs) rounds=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --scenes) scenes=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --presenter) presenter=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    *) sed -n '33,39p' "$0" >&2; exit 2 ;;
  esac
done
rowfall=$build/rowfall
reference=$build/bench/rowfall-minimal-presenter
recording=$(dirname "$0")/../../docs/recordings/level3_ship.sim
for f in "$rowfall" "$reference"; do
  [ -x "$f" ] || { echo "missing $f: cmake --preset release && cmake --build --preset release" >&2; exit 2; }
done
case " $programs " in
  *" rowfall-muted-before "*)
    [ -n "$before" ] && [ -x "$before/rowfall" ] || { echo "rowfall-muted-before needs --before DIR, a build with DIR/rowfall" >&2; exit 2; } ;;
esac
case "$server" in
  x11) tools="Xvfb xdotool" ;;
  wayland)
    tools="weston Xvfb"
    case " $scenes " in *" wave "*) echo "the wave scene needs a key sent to the window: X11 only (try --scenes \"play attract\")" >&2; exit 2 ;; esac ;;
  *) echo "--server is x11 or wayland" >&2; exit 2 ;;
esac
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "missing $tool: scripts/setup.sh player developer" >&2; exit 2; }
done
work=$(mktemp -d)
pid= serverpid= nestedpid= loads=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$serverpid" ] && kill "$serverpid" 2>/dev/null
  [ -n "$nestedpid" ] && kill "$nestedpid" 2>/dev/null
  for l in $loads; do kill "$l" 2>/dev/null; done
  if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.log "$keep"/ 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfbpid=$!
if [ "$server" = x11 ]; then
  serverpid=$xvfbpid
  export DISPLAY=$display
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
  where="Xvfb $display"
else
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  nestedpid=$xvfbpid
  sleep 1
  DISPLAY=$display weston --backend=x11-backend.so --use-pixman --socket=wayland-bench \
    --width=1920 --height=1200 --idle-time=0 >"$work/weston.out" 2>&1 &
  serverpid=$!
  export WAYLAND_DISPLAY=wayland-bench SDL_VIDEODRIVER=wayland
  unset DISPLAY
  where="weston (pixman) on its X11 backend in Xvfb $display"
fi
sleep 1
export SDL_AUDIODRIVER=dummy
hz=$(getconf CLK_TCK)
for _ in $(seq 1 "$load"); do
  sh -c 'while :; do :; done' &
  loads="$loads $!"
done

now_ns() { "$reference" --clock; }
ticks() { cat "${@/#//proc/}" 2>/dev/null | awk '{t += $14 + $15} END {print t}'; }
focus() {
  [ "$server" = x11 ] || return 0
  local win
  win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1) || true
  [ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null || true
}

# run PROGRAM SCENE SIZE LOG: one measured run; prints "cpu cpu+server t0 t1".
run() {
  local program=$1 scene=$2 size=$3 log=$4
  case "$program" in
    rowfall | rowfall-no-audio | rowfall-muted | rowfall-muted-before)
      local args=(--window="$size" --no-focus-pause --no-history --presenter="$presenter")
      local audio=dummy game=$rowfall
      [ "$scene" = play ] && args+=(--replay="$recording")
      [ "$program" = rowfall-no-audio ] && audio=none
      case "$program" in rowfall-muted*) args+=(--mute) ;; esac
      [ "$program" = rowfall-muted-before ] && game=$before/rowfall
      SDL_AUDIODRIVER=$audio ROWFALL_TIMING_LOG=$log "$game" "${args[@]}" >"$work/out" 2>&1 &
      pid=$!
      sleep 1.5
      if [ "$scene" = wave ]; then
        focus
        xdotool key space
        sleep 1.2  # the wave's opening
      fi
      ;;
    same-look) ROWFALL_TIMING_LOG=$log "$reference" --same-look --window="$size" >"$work/out" 2>&1 & pid=$!; sleep 1.5 ;;
    one-draw) ROWFALL_TIMING_LOG=$log "$reference" --window="$size" >"$work/out" 2>&1 & pid=$!; sleep 1.5 ;;
    *) echo "unknown program $program" >&2; exit 2 ;;
  esac
  local t0 t1 c0 c1 s0 s1
  c0=$(ticks "$pid"/stat); s0=$(ticks "$serverpid"/stat ${nestedpid:+"$nestedpid"/stat}); t0=$(now_ns)
  sleep "$seconds"
  c1=$(ticks "$pid"/stat); s1=$(ticks "$serverpid"/stat ${nestedpid:+"$nestedpid"/stat}); t1=$(now_ns)
  local peak
  peak=$(awk '/^VmHWM:/ { print $2 / 1024 }' "/proc/$pid/status")
  # rowfall turns SIGTERM into Escape and quits as usual, writing its log.
  kill -TERM "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  [ -s "$log" ] || { echo "no timing log from $program; its output:" >&2; cat "$work/out" >&2; exit 1; }
  awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v peak="$peak" \
    'BEGIN { span = (t1 - t0) / 1e9; printf "%.2f %.2f %s %s %.1f\n", 100 * c / hz / span, 100 * (c + s) / hz / span, t0, t1, peak }'
}

# stats LOG T0 T1 CPU CPU+SERVER PEAK: the figures of one run, on one line.
stats() {
  awk -v t0="$2" -v t1="$3" -v cpu="$4" -v all="$5" -v peak="$6" '
    function pct(a, n, p,   i) { i = int(p * (n - 1) + 0.5); return a[i + 1] }
    function sorted(a, n,   i, j, v) {
      for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j > 0 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    }
    BEGIN { period = 1e12 / 70086 }
    $1 == "present" && $2 >= t0 && $2 <= t1 {
      if (last) iv[++ni] = ($2 - last) / 1e6
      if (refresh) ph[++nj] = ($2 - refresh) / 1e6
      last = $2; presents++
    }
    $1 == "retrace" { refresh = $2 }
    $1 == "retrace" && $3 >= t0 && $3 <= t1 {
      frames++
      if ($4 == 1) shown++
      if ($5 == 1 && prev) given += ($2 - prev) - period
      if ($4 == 1) wake[++nw] = ($3 - $2) / 1e6
      prev = $2
    }
    END {
      span = (t1 - t0) / 1e9
      sorted(iv, ni); sorted(ph, nj); sorted(wake, nw)
      printf "%6.2f %7.2f %8.2f %8.3f %6.2f %6.2f %7.2f %6.2f %6.2f %6.2f %6.3f %6.3f %6.2f %9.3f %9.3f %7.1f\n", cpu, all,
        presents / span, shown / span, pct(iv, ni, .5), pct(iv, ni, .99), iv[ni], pct(ph, nj, .5), pct(ph, nj, .99), ph[nj],
        pct(wake, nw, .5), pct(wake, nw, .99), wake[nw], frames / span,
        frames / (span - given / 1e9), peak
    }' "$1"
}

header="  cpu% +server present/s  shown/s  i.p50  i.p99   i.max  p.p50  p.p99  p.max  w.p50  w.p99  w.max  frames/s  paced f/s peak MB"
echo "$where, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $load busy loops; $seconds s a run, $rounds rounds; rowfall --presenter=$presenter"
read -r -a order <<<"$programs"
for size in $sizes; do
  for scene in $scenes; do
    echo
    echo "== $scene at $size (interval, phase and wake in ms)"
    printf "%-17s%s\n" program "$header"
    for i in $(seq 1 "$rounds"); do
      # Each round starts one further along the list.
      n=${#order[@]}
      for k in $(seq 0 $((n - 1))); do
        program=${order[$(((i - 1 + k) % n))]}
        log=$work/$program-$scene-$size-$i.log
        read -r cpu all t0 t1 peak < <(run "$program" "$scene" "$size" "$log")
        line=$(stats "$log" "$t0" "$t1" "$cpu" "$all" "$peak")
        echo "$line" >>"$work/$program-$scene-$size"
        printf "%-17s%s\n" "$program" "$line"
        [ "$i" -eq 1 ] && sed -n 's/^# presenter: /                 drawn by /p' "$log"
      done
    done
    # Medians over the rounds, and the ratios of the CPU figures.
    med() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    col() { [ -s "$work/$1-$scene-$size" ] && awk "{print $2}" "$work/$1-$scene-$size" | med || echo 0; }
    summary="median:"
    for program in "${order[@]}"; do
      summary="$summary $program $(col "$program" '$1')% (+server $(col "$program" '$2')%), $(col "$program" '$3') drawn/s, $(col "$program" '$4') shown/s, jitter $(col "$program" '$9 - $8') ms, peak $(col "$program" '$16') MB;"
    done
    echo "$summary"
    r=$(col rowfall '$1') ra=$(col rowfall '$2')
    for ref in same-look one-draw; do
      case " ${order[*]} " in *" $ref "*) ;; *) continue ;; esac
      m=$(col "$ref" '$1') ma=$(col "$ref" '$2')
      awk -v r="$r" -v ra="$ra" -v m="$m" -v ma="$ma" -v ref="$ref" 'BEGIN {
        if (m > 0 && ma > 0) printf "  rowfall / %s: CPU %.2f, with the server %.2f\n", ref, r / m, ra / ma }'
    done
    case " ${order[*]} " in
      *" rowfall-no-audio "*)
        awk -v r="$r" -v n="$(col rowfall-no-audio '$1')" 'BEGIN {
          if (r > 0 && n > 0) printf "  rowfall / rowfall-no-audio: CPU %.2f\n", r / n }' ;;
    esac
    has() { case " ${order[*]} " in *" $1 "*) return 0 ;; esac; return 1; }
    if has rowfall-muted && has rowfall-muted-before; then
      awk -v r="$(col rowfall-muted '$1')" -v b="$(col rowfall-muted-before '$1')" 'BEGIN {
        if (r > 0 && b > 0) printf "  rowfall-muted / rowfall-muted-before: CPU %.2f\n", r / b }'
    fi
    if has rowfall-muted && has rowfall-no-audio; then
      awk -v r="$(col rowfall-muted '$1')" -v n="$(col rowfall-no-audio '$1')" 'BEGIN {
        if (r > 0 && n > 0) printf "  rowfall-muted / rowfall-no-audio: CPU %.2f\n", r / n }'
    fi
    case " ${order[*]} " in
      *" rowfall "*)
        awk -v rf="$(col rowfall '$14')" -v rp="$(col rowfall '$15')" 'BEGIN {
          printf "  rowfall: game frames %.3f/s (paced %.3f/s, %+.3f%% of 70.086)\n", rf, rp, 100 * (rp / 70.086 - 1) }' ;;
    esac
  done
done
