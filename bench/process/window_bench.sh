#!/usr/bin/env bash
# The window side by side with the cheapest presenter of the same picture, in one run: starts
# rowfall and bench/presenter/minimal_presenter.cpp in turn (interleaved pairs, the order
# alternating) on one virtual X display (Xvfb), at the same window size, and measures each
# for the same number of seconds:
#   cpu       the whole process's CPU time, as a share of one core (/proc/PID/stat)
#   present/s pictures shown a second
#   interval  the time between two pictures shown: p50, p99 and max, in ms
#   phase     when each picture was up, after the start of its refresh: p50, p99 and max, in
#             ms (its spread is the jitter of the pictures shown)
#   wake      how late the retrace wait woke after its deadline: p50, p99, max, in ms
#   frames/s  the game's own frame passes a second (retrace waits, whether or not their picture
#             was shown); "paced" leaves out the time given up in stalls (the game's own
#             one-second pauses after a lost cannon)
# for a wave in play (a game started with Space, nobody at the keys) and for the attract loop.
# Both programs write their timing through ROWFALL_TIMING_LOG; sound goes to SDL's dummy driver.
#
#   bench/process/window_bench.sh [--build DIR] [--seconds N] [--pairs N]
#                                 [--sizes "1280x960 640x480"] [--scenes "wave attract"]
#                                 [--keep DIR]     (keeps the timing logs there)
#
# Needs Debian's xvfb and xdotool (the developer's package set of scripts/setup.sh) and a
# release build with the benchmarks (cmake --preset release). Under Xvfb, OpenGL is Mesa's
# software rasteriser (llvmpipe), so every figure is the CPU's.
set -euo pipefail
build=build/release seconds=10 pairs=3 sizes="1280x960 640x480" scenes="wave attract" keep=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --pairs) pairs=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --scenes) scenes=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    *) sed -n '18,20p' "$0" >&2; exit 2 ;;
  esac
done
rowfall=$build/rowfall
presenter=$build/bench/rowfall-minimal-presenter
for f in "$rowfall" "$presenter"; do
  [ -x "$f" ] || { echo "missing $f: cmake --preset release && cmake --build --preset release" >&2; exit 2; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: scripts/setup.sh player developer" >&2; exit 2; }
done
work=$(mktemp -d)
for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pid=
trap 'kill $xvfb 2>/dev/null; [ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$keep" ] && mkdir -p "$keep" && cp "$work"/*.log "$keep"/; rm -rf "$work"' EXIT
sleep 0.7
export DISPLAY=$display SDL_AUDIODRIVER=dummy
hz=$(getconf CLK_TCK)

now_ns() { "$presenter" --clock; }
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
focus() {
  local win
  win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1) || true
  [ -n "$win" ] && xdotool windowfocus "$win" 2>/dev/null || true
}

# run PROGRAM SCENE SIZE LOG: one measured run; prints "cpu t0 t1".
run() {
  local program=$1 scene=$2 size=$3 log=$4
  if [ "$program" = rowfall ]; then
    ROWFALL_TIMING_LOG=$log "$rowfall" --window="$size" --no-focus-pause >"$work/out" 2>&1 &
    pid=$!
    sleep 1.5
    focus
    if [ "$scene" = wave ]; then
      xdotool key space
      sleep 1.2  # the wave's opening
    fi
  else
    ROWFALL_TIMING_LOG=$log "$presenter" --window="$size" >"$work/out" 2>&1 &
    pid=$!
    sleep 1.5
  fi
  local t0 t1 c0 c1
  c0=$(ticks); t0=$(now_ns)
  sleep "$seconds"
  c1=$(ticks); t1=$(now_ns)
  if [ "$program" = rowfall ]; then focus; xdotool key Escape; else kill -TERM $pid; fi
  for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  pid=
  [ -s "$log" ] || { echo "no timing log from $program; its output:" >&2; cat "$work/out" >&2; exit 1; }
  awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.1f %s %s\n", 100 * c / hz / ((t1 - t0) / 1e9), t0, t1 }'
}

# stats LOG T0 T1 CPU: the figures of one run, on one line.
stats() {
  awk -v t0="$2" -v t1="$3" -v cpu="$4" '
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
      if ($5 == 1 && prev) given += ($2 - prev) - period
      if ($4 == 1) wake[++nw] = ($3 - $2) / 1e6
      prev = $2
    }
    END {
      span = (t1 - t0) / 1e9
      sorted(iv, ni); sorted(ph, nj); sorted(wake, nw)
      printf "%6.1f %8.2f %6.2f %6.2f %7.2f %6.2f %6.2f %6.2f %6.3f %6.3f %6.2f %9.3f %9.3f\n", cpu,
        presents / span, pct(iv, ni, .5), pct(iv, ni, .99), iv[ni], pct(ph, nj, .5), pct(ph, nj, .99), ph[nj],
        pct(wake, nw, .5), pct(wake, nw, .99), wake[nw], frames / span,
        frames / (span - given / 1e9)
    }' "$1"
}

header="  cpu% present/s  i.p50  i.p99   i.max  p.p50  p.p99  p.max  w.p50  w.p99  w.max  frames/s  paced f/s"
echo "Xvfb $display, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $seconds s a run, $pairs pairs"
for size in $sizes; do
  for scene in $scenes; do
    echo
    echo "== $scene at $size (interval, phase and wake in ms)"
    echo "program   $header"
    for i in $(seq 1 "$pairs"); do
      order="rowfall minimal"
      [ $((i % 2)) -eq 0 ] && order="minimal rowfall"
      for program in $order; do
        log=$work/$program-$scene-$size-$i.log
        read -r cpu t0 t1 < <(run "$program" "$scene" "$size" "$log")
        line=$(stats "$log" "$t0" "$t1" "$cpu")
        echo "$line" >>"$work/$program-$scene-$size"
        printf "%-9s %s\n" "$program" "$line"
        [ "$i" -eq 1 ] && sed -n 's/^# presenter: /          drawn by /p' "$log"
      done
    done
    # Medians of the pairs, and the ratio of the CPU figures.
    med() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    r=$(awk '{print $1}' "$work/rowfall-$scene-$size" | med)
    m=$(awk '{print $1}' "$work/minimal-$scene-$size" | med)
    rf=$(awk '{print $12}' "$work/rowfall-$scene-$size" | med)
    rp=$(awk '{print $13}' "$work/rowfall-$scene-$size" | med)
    ri=$(awk '{print $4}' "$work/rowfall-$scene-$size" | med)
    mi=$(awk '{print $4}' "$work/minimal-$scene-$size" | med)
    rj=$(awk '{print $7 - $6}' "$work/rowfall-$scene-$size" | med)
    mj=$(awk '{print $7 - $6}' "$work/minimal-$scene-$size" | med)
    awk -v r="$r" -v m="$m" -v rf="$rf" -v rp="$rp" -v ri="$ri" -v mi="$mi" -v rj="$rj" -v mj="$mj" \
      -v scene="$scene" -v size="$size" 'BEGIN {
        printf "median: CPU rowfall %.1f%% / minimal %.1f%% = %.2f; game frames %.3f/s (paced %.3f/s, %+.3f%% of 70.086); interval p99 %.2f vs %.2f ms; jitter (phase p99 - p50) %.2f vs %.2f ms\n",
          r, m, r / m, rf, rp, 100 * (rp / 70.086 - 1), ri, mi, rj, mj }'
  done
done
