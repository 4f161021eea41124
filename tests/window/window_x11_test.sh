#!/bin/sh
# window_x11_test.sh ROWFALL: the window as the X server and a window manager see it, on a
# virtual X display of the test's own (Xvfb, 1024x768, no window manager): the title's
# properties, the window's size against the desktop's, and its layout after the full screen.
# Needs Xvfb, xdotool, xprop, xwininfo and ImageMagick (scripts/setup.sh developer); without
# them it is skipped.
set -u
rowfall=$1
for tool in Xvfb xdotool xprop xwininfo import compare; do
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

# geometry: the window's size as the X server has it, WxH.
geometry() {
  xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
# picture FILE: the window's top rows as shown (the score; the attract screen's flicker is
# lower down).
picture() {
  set -- "$1" $(xwininfo -id "$window" |
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
         /Width:/ { w = $2 } END { print w "x60+" x "+" y }')
  import -window root -crop "$2" +repage "$1" 2>/dev/null
}
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# Never larger than the desktop, with one warning: a whole multiple of the picture becomes the
# largest that fits, any other size is cut to the desktop.
for case in "--scale=9 960x720 2880x2160" "--window=5000x5000 1024x768 5000x5000"; do
  set -- $case
  start "$1" --no-focus-pause
  if [ -n "$window" ]; then
    [ "$(geometry)" = "$2" ] || fail "rowfall $1: the window is $(geometry), not $2"
    expected="rowfall: a window of $3 is larger than the desktop's usable 1024x768; it opens at $2"
    [ "$(cat "$work/stderr")" = "$expected" ] ||
      fail "rowfall $1 said [$(cat "$work/stderr")], not [$expected]"
  fi
  stop
done

# F11 twice without a window manager: the window shows the picture as it did before, laid out
# for its own size rather than for the full screen.
start --window=800x480 --no-focus-pause
if [ -n "$window" ]; then
  xdotool windowfocus "$window"
  picture "$work/before.png"
  xdotool key F11
  tries=0
  while picture "$work/full.png" && same_picture "$work/before.png" "$work/full.png" &&
    [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  xdotool key F11
  tries=0
  while picture "$work/back.png" && ! same_picture "$work/before.png" "$work/back.png" &&
    [ $tries -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  same_picture "$work/before.png" "$work/back.png" ||
    fail "after F11 twice the window shows another picture than before"
  [ "$(geometry)" = 800x480 ] || fail "after F11 twice the window is $(geometry)"
fi
stop

[ "$failures" = 0 ] && echo "all window checks passed"
exit "$failures"
