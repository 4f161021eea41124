#!/bin/sh
# video_cli_test.sh ROWFALL ROWFALL_SIM RECORDING: video clips from both command lines, with no
# display: the statuses, the one-line messages, the progress bar only on a terminal, and no
# file left where a clip failed.
set -u
rowfall=$1 sim=$2 recording=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run STATUS STDERR-PATTERN -- COMMAND...: the status, and a grep pattern stderr must match.
run() {
  status=$1 pattern=$2
  shift 3
  (cd "$out" && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$out/config" "$@") \
    >"$out/stdout" 2>"$out/stderr"
  got=$?
  [ "$got" = "$status" ] || fail "$*: status $got, not $status ($(cat "$out/stderr"))"
  grep -q -e "$pattern" "$out/stderr" || fail "$*: stderr was [$(cat "$out/stderr")]"
}
# no_files: nothing is left in the working directory.
no_files() {
  left=$(cd "$out" && ls -A | grep -v -e '^stdout$' -e '^stderr$' -e '^config$')
  [ -z "$left" ] || fail "$1 left $left"
  (cd "$out" && rm -f -- $left)
}

# The game replays into a clip without a window; rowfall-sim does the same for any script.
run 0 "^rowfall: video of .* in \"clip.mkv\": refreshes 1 to 29, 0.4 s$" -- \
  "$rowfall" --replay "$recording" --video clip.mkv --to 30
[ -s "$out/clip.mkv" ] || fail "rowfall made no clip.mkv"
rm -f "$out/clip.mkv"
run 0 "^rowfall-sim: \"clip.mp4\": refreshes 10 to 39$" -- \
  "$sim" "$recording" --video clip.mp4 --from 10 --to 40
[ -s "$out/clip.mp4" ] || fail "rowfall-sim made no clip.mp4"
rm -f "$out/clip.mp4"

# The surface pixel for pixel plays at 4:3: its pixels are 5:6, as ffprobe reads them. WebM
# keeps the shown size in whole pixels, so 320 x 200 is shown at 267 x 200.
for case in "mp4 5:6,4:3" "mkv 5:6,4:3" "webm 267:320,267:200"; do
  ext=${case% *} want=${case#* }
  run 0 "refreshes 1 to 9" -- "$sim" "$recording" --video raw.$ext --video-size raw --to 10
  got=$(ffprobe -v error -select_streams v -show_entries \
    stream=width,height,sample_aspect_ratio,display_aspect_ratio -of csv=p=0 "$out/raw.$ext")
  [ "$got" = "320,200,$want" ] || fail "a raw .$ext clip's aspect: [$got], not [320,200,$want]"
  rm -f "$out/raw.$ext"
done

# The sound of a shared clip, as FFmpeg's ebur128 filter measures it: "LUFS dBTP".
level() {
  ffmpeg -nostdin -hide_banner -nostats -i "$1" -map 0:a -af ebur128=peak=true -f null - 2>&1 |
    sed -n '/Summary:/,$p' | awk '$1 == "I:" { i = $2 } $1 == "Peak:" { p = $2 } END { print i, p }'
}
# within VALUE LOW HIGH: LOW <= VALUE <= HIGH.
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v != "" && v >= lo && v <= hi) }'; }

# A played game's clip is at -16 LUFS with its true peak at most -1 dBTP, made by the game and
# by rowfall-sim alike; its loudness is said only where it could not be reached.
run 0 "refreshes 1 to " -- "$rowfall" --replay "$recording" --video game.mp4 --video-size raw
grep -q "LUFS" "$out/stderr" && fail "a game's clip that reached its loudness said [$(cat "$out/stderr")]"
run 0 "refreshes 1 to " -- "$sim" "$recording" --video game.webm --video-size raw
for clip in game.mp4 game.webm; do
  set -- $(level "$out/$clip")
  within "${1:-}" -17 -15 && within "${2:-}" -99 -1 ||
    fail "$clip: $1 LUFS, $2 dBTP; not -16 +- 1 LUFS with its peak at most -1 dBTP"
  # The pictures are made while the sound is still measured, and its first seconds are held
  # back for their gain: in the file the two stay interleaved all the same, no picture more
  # than a second ahead of the sound before it.
  ahead=$(ffprobe -v error -show_entries packet=codec_type,pts_time,pos -of csv=p=0 "$out/$clip" |
    sort -t, -k3 -n | awk -F, '$1 == "audio" { a = $2 } $1 == "video" && $2 - a > m { m = $2 - a }
      END { print m + 0 }')
  within "$ahead" 0 1 || fail "$clip: a picture lies $ahead s ahead of the sound in the file"
  rm -f "$out/$clip"
done
# Two seconds of the attract screen's silence that end a third of a second into a wave's first
# notes: a sound of so high a crest that -16 LUFS would take its peaks far past -1 dBTP. The
# ceiling wins, and the loudness reached is said in one line.
for clip in peak.mp4 peak.webm; do
  run 0 "^rowfall-sim: the clip's sound reaches -[0-9.]* LUFS, not -16: louder, its peaks would pass -1 dBTP$" -- \
    "$sim" "$recording" --video $clip --video-size raw --from 50 --to 190
  said=$(sed -n "s/^rowfall-sim: the clip's sound reaches \(-[0-9.]*\) LUFS.*/\1/p" "$out/stderr")
  set -- $(level "$out/$clip")
  within "${1:-}" "$(awk -v s="$said" 'BEGIN { print s - 0.2 }')" "$(awk -v s="$said" 'BEGIN { print s + 0.2 }')" &&
    within "$1" -99 -17 && within "${2:-}" -99 -1 ||
    fail "$clip: $1 LUFS, $2 dBTP, said to reach $said LUFS"
  rm -f "$out/$clip"
done
run 2 "^rowfall: --video-loudness=loud: the loudness is on (-16 LUFS) or off (the chip's own level)" -- \
  "$rowfall" --replay "$recording" --video clip.mp4 --video-loudness=loud

# The progress bar is for a terminal only: not a byte of it on a file or a pipe...
grep -q "$(printf '\r')" "$out/stderr" && fail "a progress bar went to a file"
# ...and on a terminal, the share done.
if script -qec "true" /dev/null >/dev/null 2>&1; then
  (cd "$out" && script -qec "'$sim' '$recording' --video clip.mkv --to 400" /dev/null) \
    >"$out/stdout" 2>&1
  grep -q "100%" "$out/stdout" || fail "no progress bar on a terminal: [$(cat "$out/stdout")]"
  rm -f "$out/clip.mkv"
fi

# Bad input: one line naming the file or the option, status 2, nothing written.
run 2 "^rowfall: cannot write \"clip.avi\": its extension names no video format (.mp4, .webm or .mkv)$" -- \
  "$rowfall" --replay "$recording" --video clip.avi
run 2 "^rowfall-sim: cannot write \"none/clip.mp4\": No such file or directory$" -- \
  "$sim" "$recording" --video none/clip.mp4
run 2 "^rowfall-sim: --from game 1 wave 2: never comes; game 1 has 1 wave$" -- \
  "$sim" "$recording" --video clip.mp4 --from "game 1 wave 2"
run 2 "^rowfall: option '--video' needs a recording to replay (--replay FILE or --replay-best N)$" -- \
  "$rowfall" --video clip.mp4
run 2 "^rowfall: option '--to' needs '--video FILE'$" -- "$rowfall" --replay "$recording" --to 5
run 2 "^rowfall-sim: option --from needs --video$" -- "$sim" "$recording" --from 5
run 2 "^rowfall-sim: bad value \"101\" for --video-quality: " -- \
  "$sim" "$recording" --video clip.mp4 --video-quality 101
run 2 "^rowfall-sim: --video \"$(basename "$recording")\": it is the script" -- \
  sh -c "cp '$recording' . && '$sim' '$(basename "$recording")' --video '$(basename "$recording")'"
rm -f "$out/$(basename "$recording")"
no_files "a refused clip"

# A recording that fails, found before any picture: a line that can never come, or a checkpoint
# that does not hold. Status 3, the replay's message and the clip named, and a file already
# under the clip's name stays as it was.
printf 'clock 01:00:00.00\nat game 1 wave 1 frame 5 hold 8\n' >"$out/never.sim"
run 3 "^rowfall: never.sim:2: game 1 wave 1 frame 5 can never come: " -- \
  "$rowfall" --replay never.sim --video never.mkv
grep -q '^rowfall: no video is written to "never.mkv"$' "$out/stderr" ||
  fail "a recording that cannot go on did not name its clip: [$(cat "$out/stderr")]"
sed 's/expect score=[0-9]*/expect score=1/' "$recording" >"$out/bad.sim"
echo precious >"$out/keep.mkv"
run 3 "^rowfall-sim: bad.sim:[0-9]*: checkpoint at .* failed: score is " -- \
  "$sim" bad.sim --video keep.mkv
[ "$(cat "$out/keep.mkv")" = precious ] || fail "a failing recording's clip replaced keep.mkv"
rm -f "$out/never.sim" "$out/bad.sim" "$out/keep.mkv"
no_files "a failing recording"

# A write that fails while the clip is made (a file size limit fails as a full disk does):
# status 1, one line, and neither the clip nor its temporary file is left.
run 1 "^rowfall-sim: cannot write \"clip.mkv\": File too large$" -- \
  sh -c "ulimit -f 128; exec '$sim' '$recording' --quiet --video clip.mkv"
no_files "a failed clip"

# A limit that refuses the file's first byte: the same message and status for every container.
# Standard error goes through a pipe, which the limit does not touch.
for ext in mkv mp4 webm; do
  { (cd "$out" && exec sh -c "ulimit -f 0; exec '$rowfall' --replay '$recording' --video clip.$ext" \
    2>&1 >/dev/null); echo $? >"$out/status"; } | cat >"$out/said"
  [ "$(cat "$out/status")" = 1 ] || fail "clip.$ext under ulimit -f 0: status $(cat "$out/status")"
  grep -q "^rowfall: cannot write \"clip.$ext\": File too large$" "$out/said" ||
    fail "clip.$ext under ulimit -f 0 said [$(cat "$out/said")]"
  rm -f "$out/status" "$out/said"
  no_files "clip.$ext under ulimit -f 0"
done

# A termination while the clip is made gives it up: status 1, one line, and no file left. The
# signal is sent once the temporary file exists, so it comes in the middle of the clip.
(cd "$out" && exec "$sim" "$recording" --quiet --video clip.mp4) 2>"$out/stderr" &
pid=$!
while kill -0 "$pid" 2>/dev/null && [ -z "$(cd "$out" && ls -A | grep '^\.clip\.mp4\.')" ]; do
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
got=$?
[ "$got" = 1 ] || fail "a terminated clip: status $got, not 1"
grep -q '^rowfall-sim: cannot write "clip.mp4": interrupted$' "$out/stderr" ||
  fail "a terminated clip said [$(cat "$out/stderr")]"
no_files "a terminated clip"

# The best game kept whole-run by an earlier version, the second of its session: its clip holds
# that game from its start, not the first game and the attract screens before it.
mkdir -p "$out/data/rowfall" "$out/state/rowfall/games"
{
  echo "# rowfall 1.0.0 recording: replay it with rowfall --replay FILE, or rowfall-sim FILE"
  echo "clock 20:00:00.00"
  echo "at attract 1 poll 400 key enter"
  echo "at attract 2 poll 300 key enter"
  # A step out from behind the shield and a few shots: the game scores, so that its line
  # stands (a table lists only what its recordings prove).
  echo "at game 2 wave 1 frame 1 hold 0x08"
  for f in 21 60 100 140; do
    echo "at game 2 wave 1 frame $f hold 0x01"
    echo "at game 2 wave 1 frame $((f + 10)) hold 0x00"
  done
  echo "at game 2 wave 1 frame 170 key esc"
  echo "at game 2 end expect score=20"
  echo "at game 2 end stop"
} >"$out/state/rowfall/games/2027-01-01-00-00-00.sim"
echo "20 1 0 2027-01-01 00:00:00 0:02 2027-01-01-00-00-00.sim" >"$out/data/rowfall/scores"
run 0 "^rowfall: video of .* in \"best.mkv\": refreshes 1 to " -- \
  env XDG_DATA_HOME="$out/data" XDG_STATE_HOME="$out/state" "$rowfall" --replay-best 1 \
  --video best.mkv --video-size raw
last=$(sed -n 's/.*refreshes 1 to \([0-9]*\),.*/\1/p' "$out/stderr")
# The attract screen's one flicker cycle, the wave's opening pause and 170 frame passes.
[ -n "$last" ] && [ "$last" -lt 230 ] || fail "the best game's clip runs to refresh $last"
rm -rf "$out/best.mkv" "$out/data" "$out/state"

# FFmpeg's libraries, and the codecs they bring, are loaded only for a clip: from the clip
# maker's own library, never at start-up.
codecs='/lib(avcodec|avformat|avutil|swresample|swscale|x264|x265|vpx|dav1d|aom|SvtAv1)[^/]*$'
# rowfall-sim's own map, read while it waits in its main for the script to arrive on a FIFO.
mkfifo "$out/script"
(cd "$out" && exec "$sim" script >/dev/null 2>&1) &
pid=$!
exec 3>"$out/script"
grep -Eq "$codecs" "/proc/$pid/maps" && fail "rowfall-sim maps a codec: $(grep -Eo "$codecs" "/proc/$pid/maps" | sort -u)"
grep -q '/libc\.so' "/proc/$pid/maps" || fail "rowfall-sim's map was read before its libraries were there"
printf 'clock 01:00:00.00\nat refresh 1 stop\n' >&3
exec 3>&-
wait "$pid" || fail "rowfall-sim's run from a FIFO failed"
rm -f "$out/script"
# Every file the dynamic loader opens for the game, as it replays in a window (SDL's dummy
# drivers) up to its attract screen, and as it makes a clip.
printf 'clock 02:38:13.27\nat attract 1 poll 2 stop\n' >"$out/short.sim"
loaded() {
  (cd "$out" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_DEBUG=files \
    XDG_CONFIG_HOME="$out/config" XDG_STATE_HOME="$out/state" XDG_DATA_HOME="$out/data" \
    "$rowfall" --no-history --replay short.sim "$@" 2>&1 >/dev/null) |
    sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u
}
loaded >"$out/window"
grep -q '^libSDL2' "$out/window" || fail "the window's replay loaded no SDL: [$(cat "$out/window")]"
grep -Eq "$codecs" "$out/window" && fail "the window's replay loads a codec: $(grep -E "$codecs" "$out/window")"
loaded --video clip.mkv >"$out/clip"
grep -q 'rowfall-clips\.so$' "$out/clip" && grep -q '^libavcodec' "$out/clip" ||
  fail "a clip did not load the clip maker and FFmpeg: [$(cat "$out/clip")]"
rm -rf "$out/short.sim" "$out/window" "$out/clip" "$out/clip.mkv" "$out/state" "$out/data"

[ "$failures" = 0 ] && echo "all video command-line checks passed"
exit "$failures"
