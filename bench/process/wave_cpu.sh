#!/usr/bin/env bash
# The whole game process's CPU while a wave plays: starts rowfall on a virtual X display
# (Xvfb), starts a game, lets the wave play for a few seconds and reports the CPU time the
# process used, as a share of one core. Sound goes to SDL's dummy driver unless AUDIO is set.
#
#   bench/process/wave_cpu.sh [build/release/rowfall] [seconds]
#
# Needs Debian's xvfb and xdotool. Under Xvfb the picture is drawn by the CPU (software
# OpenGL), so the figure is an upper bound of what a desktop with a GPU costs.
set -euo pipefail
binary=${1:-build/release/rowfall}
seconds=${2:-10}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install -y xvfb xdotool" >&2; exit 2; }
done
for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; [ -n "${pid:-}" ] && kill $pid 2>/dev/null' EXIT
sleep 0.7
DISPLAY=$display SDL_AUDIODRIVER=${AUDIO:-dummy} "$binary" >/dev/null 2>&1 &
pid=$!
sleep 1.5
DISPLAY=$display xdotool key space
sleep 1  # the wave's opening pause

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
DISPLAY=$display xdotool key Escape
wait $pid || true
pid=
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "rowfall while a wave plays: %.1f%% of one core (%.2f s of CPU in %d s)\n", 100 * t / hz / s, t / hz, s }'
