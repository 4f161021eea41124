#!/bin/sh
# window_x11_test.sh ROWFALL: the window as the X server and a window manager see it, on a
# virtual X display of the test's own (Xvfb, no window manager): the title's properties.
# Needs Xvfb, xdotool and xprop (scripts/setup.sh developer); without them it is skipped.
set -u
rowfall=$1
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
xvfb= game=
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display of our own: the first free number from ROWFALL_TEST_DISPLAY (150 by default)
# whose server starts and answers.
first=${ROWFALL_TEST_DISPLAY:-150}
for n in $(seq "$first" $((first + 49))); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  tries=0
  while kill -0 "$xvfb" 2>/dev/null && ! xprop -display ":$n" -root >/dev/null 2>&1 &&
    [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if kill -0 "$xvfb" 2>/dev/null && xprop -display ":$n" -root >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xvfb" 2>/dev/null
  xvfb=
done
[ -n "$xvfb" ] || { echo "FAIL: no virtual X display could be started"; exit 1; }
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

# start ARGS...: starts the game and sets $window to its window's id.
window=
start() {
  "$rowfall" "$@" >"$work/stdout" 2>"$work/stderr" &
  game=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "rowfall $*: no window"
}
stop() {
  kill "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  game=
}
# property NAME: the window's property as xprop prints it.
property() { xprop -id "$window" "$1"; }
# await_property NAME TEXT: waits (a few seconds at most) for the property to read TEXT.
await_property() {
  tries=0
  while [ "$(property "$1")" != "$2" ] && [ $tries -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  [ "$(property "$1")" = "$2" ] || fail "$1 reads [$(property "$1")], not [$2]"
}

# The title while paused, in both of the window's title properties, whatever the locale's
# character set: the C locale has none beyond ASCII.
for locale in C C.UTF-8; do
  LC_ALL=$locale start --window=640x480 --no-focus-pause
  if [ -n "$window" ]; then
    await_property _NET_WM_NAME '_NET_WM_NAME(UTF8_STRING) = "Rowfall"'
    xdotool windowfocus "$window" key p
    await_property _NET_WM_NAME '_NET_WM_NAME(UTF8_STRING) = "Rowfall — paused"'
    case "$(LC_ALL=C.UTF-8 property WM_NAME)" in
      *'= "Rowfall — paused"') ;;
      *) fail "LC_ALL=$locale: WM_NAME reads [$(LC_ALL=C.UTF-8 property WM_NAME)]" ;;
    esac
    xdotool key p
    await_property _NET_WM_NAME '_NET_WM_NAME(UTF8_STRING) = "Rowfall"'
  fi
  stop
done

[ "$failures" = 0 ] && echo "all window checks passed"
exit "$failures"
