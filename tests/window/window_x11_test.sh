#!/bin/sh
# window_x11_test.sh ROWFALL [PART]: the window as the X server and a window manager see it, on a
# virtual X display of the test's own (Xvfb, 1024x768, no window manager): the title's
# properties, the window's size against the desktop's, its layout after the full screen, and
# its last size and place kept between runs, F12's screenshots, a recording shown, and Escape
# taking the window away before the program ends. PART is one of title, fit, full-screen, state,
# screenshot, opengl (that the window surface loads no OpenGL), replay and quit
# (each on a display of its own, so that ctest runs them side by side); all of them without.
# Needs Xvfb, xdotool, xprop, xwininfo and ImageMagick (scripts/setup.sh developer); without
# them it is skipped.
set -u
rowfall=$1
for tool in Xvfb xdotool xprop xwininfo import compare identify; do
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

# A display of our own, on a number the server finds free itself and writes once it listens.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
tries=0
while ! grep -q '^[0-9]' "$work/display" 2>/dev/null && kill -0 "$xvfb" 2>/dev/null &&
  [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
grep -q '^[0-9]' "$work/display" 2>/dev/null ||
  { echo "FAIL: no virtual X display could be started"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
  XDG_DATA_HOME="$work/data"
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

# map_state: IsViewable while the window is on the desktop; IsUnMapped, or nothing once it is
# gone.
map_state() { xwininfo -id "$window" 2>/dev/null | awk '/Map State:/ { print $3 }'; }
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

# corner: the window's top-left corner on the desktop, X,Y.
corner() {
  xwininfo -id "$window" |
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x "," y }'
}

# The title while paused, in both of the window's title properties, whatever the locale's
# character set: the C locale has none beyond ASCII.
check_title() {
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
}

# A recording shown: the title names it (a control byte of its name written out), P pauses and
# resumes it with the title saying so, a focus that goes elsewhere does not pause it, and
# Escape leaves it.
check_replay() {
  name=$(printf 'tab\tname.sim')
  printf 'clock 12:00:00.00\nat attract 1 poll 1 key space\n' >"$work/$name"
  # xprop writes the backslash twice.
  title='Rowfall — replay of tab\\x09name.sim'
  start --window=640x480 --replay "$work/$name"
  if [ -n "$window" ]; then
    await_property _NET_WM_NAME "_NET_WM_NAME(UTF8_STRING) = \"$title\""
    xdotool windowfocus "$window" key p
    await_property _NET_WM_NAME "_NET_WM_NAME(UTF8_STRING) = \"$title — paused\""
    xdotool key p
    await_property _NET_WM_NAME "_NET_WM_NAME(UTF8_STRING) = \"$title\""
    # The focus goes to the desktop's root window: the replay plays on.
    xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ { print $4 }')"
    sleep 0.5
    await_property _NET_WM_NAME "_NET_WM_NAME(UTF8_STRING) = \"$title\""
    xdotool windowfocus "$window" key Escape
    wait "$game"
    game=
    grep -q "tab.x09name.sim: left at " "$work/stderr" ||
      fail "Escape did not leave the replay: $(cat "$work/stderr")"
  fi
  stop
}

# begin_game: Return until a game has begun (keys typed before the attract screen's first
# poll are emptied away), its kept recording there.
begin_game() {
  xdotool windowfocus "$window"
  tries=0
  while ! ls "$games"/*.sim >/dev/null 2>&1 && [ $tries -lt 100 ]; do
    xdotool key Return
    sleep 0.1
    tries=$((tries + 1))
  done
}
# await_gone: waits (a few seconds at most) for the window to leave the desktop.
await_gone() {
  tries=0
  while [ "$(map_state)" = IsViewable ] && [ $tries -lt 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
}
game_kept() { grep -qs '^at game 1 end stop$' "$games"/*.sim; }

# Escape takes the window off the desktop at once, before the game it ends is kept; what must
# be done after it (the game kept, proved and entered, the window's place kept, the sound's
# close) is done unseen, and all of it. Each wait the program cannot get past is a pipe that
# the test fills or leaves unread, so the order shows with no timing: the recording (--record
# to a pipe), which the game writes as the frame with Escape ends, and the sound (SDL's disk
# driver into a pipe), which closes last.
check_quit() {
  games=$XDG_STATE_HOME/rowfall/games
  recording=$work/recording
  mkfifo "$recording" || { fail "no pipe for the recording"; return; }
  # Open for reading and writing, so that the game's open does not wait for a reader.
  exec 5<>"$recording"
  start --window=640x480 --no-focus-pause --record "$recording"
  if [ -n "$window" ]; then
    begin_game
    xdotool key p
    await_property _NET_WM_NAME '_NET_WM_NAME(UTF8_STRING) = "Rowfall — paused"'
    # Nothing is written in the pause: the pipe filled to its last byte now holds back the
    # game's next write, that of the frame that takes Escape.
    dd if=/dev/zero of=/dev/fd/5 bs=4096 count=64 oflag=nonblock 2>/dev/null
    dd if=/dev/zero of=/dev/fd/5 bs=1 count=65536 oflag=nonblock 2>/dev/null
    xdotool key Escape
    await_gone
    [ "$(map_state)" != IsViewable ] || fail "Escape: the window stays while the game ends"
    kill -0 "$game" 2>/dev/null || fail "Escape: the program ended with its recording unwritten"
    ! game_kept || fail "Escape: the game was kept before the window went"
  fi
  cat <&5 >/dev/null &
  reader=$!
  if [ -n "$window" ]; then
    wait "$game"
    status=$?
    game=
    [ "$status" = 0 ] || fail "Escape: the program ended with $status: $(cat "$work/stderr")"
    game_kept || fail "Escape: the game is not kept ($(tail -n 3 "$games"/*.sim 2>/dev/null))"
    [ -s "$XDG_DATA_HOME/rowfall/scores" ] || fail "Escape: no table of best scores"
    ! grep -q "not entered\|cannot" "$work/stderr" || fail "Escape: $(cat "$work/stderr")"
  fi
  stop
  kill "$reader" 2>/dev/null
  exec 5<&-
  rm -rf "$games" "$XDG_DATA_HOME/rowfall" "$XDG_STATE_HOME/rowfall/window"

  sound=$work/sound
  mkfifo "$sound" || { fail "no pipe for the sound"; return; }
  exec 5<>"$sound"
  # Nothing reads it: the sound's writes stand still once the pipe is full.
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound"
  start --window=640x480 --no-focus-pause
  export SDL_AUDIODRIVER=dummy
  unset SDL_DISKAUDIOFILE
  if [ -n "$window" ]; then
    begin_game
    # The sound's thread stands in a write to the full pipe (where the kernel names the wait).
    tries=0
    while ! grep -qs pipe_write /proc/"$game"/task/*/wchan && [ $tries -lt 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    xdotool key Escape
    await_gone
    [ "$(map_state)" != IsViewable ] || fail "Escape: the window still shows"
    # The game, the table and the window's place are written one after another while the
    # sound's close stands still: wait for all three, however slowly a loaded machine goes.
    tries=0
    until { game_kept && [ -s "$XDG_DATA_HOME/rowfall/scores" ] &&
      [ -s "$XDG_STATE_HOME/rowfall/window" ]; } || [ $tries -ge 400 ]; do
      sleep 0.05
      tries=$((tries + 1))
    done
    game_kept || fail "Escape: the game is not kept while the sound closes"
    [ -s "$XDG_DATA_HOME/rowfall/scores" ] || fail "Escape: no table of best scores"
    [ -s "$XDG_STATE_HOME/rowfall/window" ] || fail "Escape: the window's place is not kept"
    kill -0 "$game" 2>/dev/null || fail "Escape: the program ended before its sound could close"
  fi
  cat <&5 >/dev/null &
  reader=$!
  if [ -n "$window" ]; then
    wait "$game"
    status=$?
    game=
    [ "$status" = 0 ] || fail "Escape: the program ended with $status: $(cat "$work/stderr")"
  fi
  stop
  kill "$reader" 2>/dev/null
  exec 5<&-
}

# Never larger than the desktop, with one warning: a whole multiple of the picture becomes the
# largest that fits, any other size is cut to the desktop.
check_fit() {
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
}

# F11 twice without a window manager: the window shows the picture as it did before, laid out
# for its own size rather than for the full screen.
check_full_screen() {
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
}

# The last size and place, kept in the state folder as the game ends (here on SIGTERM, which
# ends it as Escape does) and used when no option names a size; never in the settings file.
check_state() {
  state=$XDG_STATE_HOME/rowfall/window
  start --window=800x480 --no-focus-pause
  if [ -n "$window" ]; then
    xdotool windowmove "$window" 30 40
    tries=0
    while [ "$(corner)" != 30,40 ] && [ $tries -lt 50 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
  fi
  stop
  grep -qx 'size = 800x480' "$state" && grep -qx 'position = 30,40' "$state" ||
    fail "the state file reads [$(cat "$state" 2>/dev/null)]"
  [ "$(ls "$XDG_STATE_HOME/rowfall")" = window ] || fail "beside the state file: $(ls "$XDG_STATE_HOME/rowfall")"
  start --no-focus-pause
  if [ -n "$window" ]; then
    [ "$(geometry) $(corner)" = "800x480 30,40" ] ||
      fail "the window opened at $(geometry) $(corner), not where it was left"
  fi
  stop
  start --scale=1 --no-focus-pause
  [ -z "$window" ] || [ "$(geometry)" = 320x240 ] || fail "--scale=1 opened $(geometry)"
  stop
  [ ! -e "$XDG_CONFIG_HOME" ] || fail "the settings folder was written: $(ls -R "$XDG_CONFIG_HOME")"
  # A damaged state file: one warning, the window at its default size, the file written anew.
  printf 'size = 800x4' >"$state"
  start --no-focus-pause
  if [ -n "$window" ]; then
    [ "$(geometry)" = 640x480 ] || fail "with a damaged state file the window is $(geometry)"
    expected="rowfall: $state: damaged (line 1 is not a size or a position); the window's last size and place are not used"
    [ "$(cat "$work/stderr")" = "$expected" ] || fail "a damaged state file said [$(cat "$work/stderr")]"
  fi
  stop
  grep -qx 'size = 640x480' "$state" || fail "the damaged state file was not written anew"
}

# F12 saves the picture as the window shows it, 4:3 at the window's size without its bars, or
# with screenshot = surface the game's 320 x 200 surface as an indexed PNG.
check_screenshot() {
  export XDG_PICTURES_DIR=$work/pictures
  for case in "--screenshot=window 800x600 DirectClass" "--screenshot=surface 320x200 PseudoClass"; do
    set -- $case
    rm -rf "$XDG_PICTURES_DIR"
    start --window=1000x600 "$1" --no-focus-pause
    if [ -n "$window" ]; then
      xdotool windowfocus "$window" key F12
      tries=0
      while ! grep -q 'screenshot saved' "$work/stderr" && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
      done
      shot=$(ls "$XDG_PICTURES_DIR"/Rowfall/rowfall-*.png 2>/dev/null | head -n 1)
      got=$( [ -n "$shot" ] && identify -format '%wx%h %r' "$shot")
      case "$got" in
        "$2 $3"*) ;;
        *) fail "rowfall $1: the screenshot is [$got], not $2 $3 ($(cat "$work/stderr"))" ;;
      esac
    fi
    stop
  done
}

# opengl_in PID: what of OpenGL the process has: the libraries of OpenGL and Mesa's drivers it
# maps and the software rasteriser's threads, one a line.
opengl_in() {
  awk '{ n = split($NF, p, "/"); f = p[n] }
       f ~ /libGL|libEGL|libOpenGL|libglapi|libgallium|_dri\.so|libLLVM/ && !seen[f]++ { print f }' \
    "/proc/$1/maps"
  cat /proc/"$1"/task/*/comm 2>/dev/null | grep '^llvmpipe' | sort -u
}

# Where OpenGL is Mesa's software rasteriser (as on Xvfb), the automatic choice draws into the
# window surface and never loads OpenGL into the game: the renderer's name is asked of a child
# process. Asked for, the shader is drawn with OpenGL in the process, which the check finds.
check_opengl() {
  start --window=640x480 --no-focus-pause
  if [ -n "$window" ]; then
    sleep 0.5
    found=$(opengl_in "$game")
    [ -z "$found" ] || fail "drawing into the window surface, the game has OpenGL: $(echo $found)"
    [ ! -s "$work/stderr" ] || fail "the automatic choice said [$(cat "$work/stderr")]"
  fi
  stop
  start --window=640x480 --no-focus-pause --presenter=gl
  if [ -n "$window" ] && grep -q 'drawing through OpenGL' "$work/stderr"; then
    [ -n "$(opengl_in "$game")" ] || fail "drawing through OpenGL, no OpenGL library is found"
  fi
  stop
}

case ${2:-all} in
  title) check_title ;;
  fit) check_fit ;;
  full-screen) check_full_screen ;;
  state) check_state ;;
  screenshot) check_screenshot ;;
  opengl) check_opengl ;;
  replay) check_replay ;;
  quit) check_quit ;;
  all)
    check_title; check_fit; check_full_screen; check_state; check_screenshot; check_opengl
    check_replay; check_quit
    ;;
  *) echo "window_x11_test.sh: no part '$2'" >&2; exit 2 ;;
esac

[ "$failures" = 0 ] && echo "all window checks passed"
exit "$failures"
