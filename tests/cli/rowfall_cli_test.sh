#!/bin/sh
# rowfall_cli_test.sh ROWFALL: the command line's statuses and messages, run for real.
set -u
rowfall=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS STDOUT-LINES STDERR-TEXT -- ARGS...: STDERR-TEXT empty means nothing on stderr.
expect() {
  status=$1 lines=$2 err=$3
  shift 4
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER \
    XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_STATE_HOME="$out/state" \
    "$rowfall" "$@" >"$out/stdout" 2>"$out/stderr"
  got=$?
  [ "$got" = "$status" ] || fail "rowfall $*: status $got, not $status"
  [ "$lines" = any ] || [ "$(wc -l <"$out/stdout")" = "$lines" ] ||
    fail "rowfall $*: $(wc -l <"$out/stdout") lines on stdout, not $lines"
  [ "$(cat "$out/stderr")" = "$err" ] || fail "rowfall $*: stderr was [$(cat "$out/stderr")]"
}

expect 0 any "" -- --help
expect 0 5 "" -- --version   # the version, the copyright and three lines of licence
expect 2 0 "rowfall: unrecognized option '--bogus'
Try 'rowfall --help'." -- --bogus
expect 0 5 "" -- --vers      # a unique beginning of an option is the option
expect 2 0 "rowfall: option '--no-f' is ambiguous; possibilities: '--no-fullscreen' '--no-focus-pause'
Try 'rowfall --help'." -- --no-f
expect 2 0 "rowfall: unexpected argument 'x'
Try 'rowfall --help'." -- -- x
expect 2 0 "rowfall: --volume=200: the volume is a whole number from 0 to 100
Try 'rowfall --help'." -- --volume=200
# A key the window keeps is refused for moving or firing.
expect 2 0 "rowfall: --key-fire=P: P pauses the game and cannot be bound
Try 'rowfall --help'." -- --key-fire=P

# No games yet: an empty table, and no best score to replay; nothing is written for it.
expect 0 1 "" -- --scores
grep -qx "No scores yet ($out/data/rowfall/scores)." "$out/stdout" || fail "--scores said [$(cat "$out/stdout")]"
expect 2 0 "rowfall: --replay-best=1: the table of best scores is empty" -- --replay-best=1
[ ! -e "$out/data" ] && [ ! -e "$out/state" ] || fail "an empty table was written"

# A pipe among the kept games is never waited on: --scores ends at once, with one warning.
mkdir -p "$out/state/rowfall/games"
mkfifo "$out/state/rowfall/games/2026-12-21-14-05-09.sim"
env XDG_CONFIG_HOME="$out/config" XDG_DATA_HOME="$out/data" XDG_STATE_HOME="$out/state" \
  timeout 10 "$rowfall" --scores >"$out/stdout" 2>"$out/stderr"
got=$?
[ "$got" = 0 ] || fail "rowfall --scores beside a pipe: status $got, not 0"
[ "$(cat "$out/stderr")" = "rowfall: $out/state/rowfall/games/2026-12-21-14-05-09.sim is not entered: cannot read it: it is a pipe, not a regular file" ] ||
  fail "rowfall --scores beside a pipe said [$(cat "$out/stderr")]"
rm -rf "$out/state" "$out/data"

# Without a display: Rowfall's own line and nothing before it, even with `--` and a settings
# file with a bad line (its warning comes first, and is the only other line).
expect 1 0 "rowfall: cannot start the display: no display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)" -- --
mkdir -p "$out/config/rowfall"
printf 'volume = 50\nvolume = loud\n' >"$out/config/rowfall/rowfall.conf"
expect 1 0 "rowfall: $out/config/rowfall/rowfall.conf:2: volume = loud: the volume is a whole number from 0 to 100; line ignored
rowfall: cannot start the display: no display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)" --

# A recording that cannot start (no display) leaves an old one as it was, through a link too,
# and nothing beside it.
rm "$out/config/rowfall/rowfall.conf"
mkdir -p "$out/rec"
echo precious >"$out/rec/old.sim"
ln -s old.sim "$out/rec/link.sim"
for name in old.sim link.sim; do
  expect 1 0 "rowfall: cannot start the display: no display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)" -- --record "$out/rec/$name"
  [ "$(cat "$out/rec/old.sim")" = precious ] || fail "--record $name: the old recording is gone"
  [ "$(ls -A "$out/rec" | tr '\n' ' ')" = "link.sim old.sim " ] ||
    fail "--record $name left [$(ls -A "$out/rec")]"
done

# A recording that cannot take its first line under the file-size limit is refused as one
# that cannot be created, and leaves nothing beside it: the limit's signal never ends the game.
# (Its message reaches a pipe, which the limit does not cover.)
said=$( (
  ulimit -f 0
  exec "$rowfall" --record "$out/rec/limited.sim" 2>&1 >/dev/null
); echo "status $?")
[ "$said" = "rowfall: cannot record in \"$out/rec/limited.sim\": File too large
status 2" ] || fail "rowfall --record under ulimit -f 0 said [$said]"
[ "$(ls -A "$out/rec" | tr '\n' ' ')" = "link.sim old.sim " ] ||
  fail "rowfall --record under ulimit -f 0 left [$(ls -A "$out/rec")]"

# A replay is read only from a regular file: a pipe is never waited for, a device never read.
mkfifo "$out/rec/pipe.sim"
expect 2 0 "rowfall: cannot read the recording \"$out/rec/pipe.sim\": it is a pipe, not a regular file" -- --replay "$out/rec/pipe.sim"
expect 2 0 "rowfall: cannot read the recording \"/dev/zero\": it is a device, not a regular file" -- --replay /dev/zero
expect 2 0 "rowfall: cannot read the recording \"$out/rec/none.sim\": No such file or directory" -- --replay "$out/rec/none.sim"

# A replay whose next line can never come (nothing starts the game it is in) ends by itself in
# the window, naming the line, with the status of a failed replay.
printf 'clock 12:00:00.00\nat attract 1 poll 2 hold 0x08\nat game 1 wave 1 frame 1 hold 0x08\n' \
  >"$out/rec/stuck.sim"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  XDG_CONFIG_HOME="$out/config" "$rowfall" --replay "$out/rec/stuck.sim" >/dev/null 2>"$out/stderr"
got=$?
[ "$got" = 3 ] || fail "rowfall --replay stuck.sim: status $got, not 3"
grep -qx "rowfall: $out/rec/stuck.sim:3: game 1 wave 1 frame 1 can never come: the attract loop before game 1 waits for a key, and no line types one" "$out/stderr" ||
  fail "rowfall --replay stuck.sim said [$(cat "$out/stderr")]"

# A failed write of what was asked for is a failure.
if [ -w /dev/full ]; then
  for option in --help --version; do
    "$rowfall" "$option" >/dev/full 2>"$out/stderr"
    got=$?
    [ "$got" = 1 ] || fail "rowfall $option >/dev/full: status $got, not 1"
    grep -q "^rowfall: cannot write to standard output: " "$out/stderr" ||
      fail "rowfall $option >/dev/full said [$(cat "$out/stderr")]"
  done
fi

[ "$failures" = 0 ] && echo "all command-line checks passed"
exit "$failures"
