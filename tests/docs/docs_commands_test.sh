#!/usr/bin/env bash
# Runs the example commands of README.md and docs/*.md that need no display, each as the page
# shows it today, and checks that it does what the page's text says. An example takes part by
# standing in the fenced block right after a line `<!-- checked: NAME -->`; check_NAME below
# runs it in a directory of its own and says what the page promises. A marker without a check,
# or a check whose marker is gone, fails too.
#   docs_commands_test.sh SOURCE_DIR ROWFALL_SIM
set -euo pipefail
src=$1
sim=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/blocks"
ln -s "$sim" "$work/bin/rowfall-sim"
export PATH="$work/bin:$PATH"
failures=0
fail() {
  echo "FAIL [$name, $(cat "$work/blocks/$name.page")]: $*" >&2
  failures=$((failures + 1))
}

# Every marked block into blocks/NAME, its page's name into blocks/NAME.page.
for page in "$src/README.md" "$src"/docs/*.md; do
  awk -v dir="$work/blocks" -v page="${page#"$src"/}" '
    /^<!-- checked: [a-z0-9-]+ -->$/ { name = $3; next }
    name != "" && !inside && /^```/ { inside = 1; file = dir "/" name; printf "" > file
                                      print page > (file ".page"); close(file ".page"); next }
    name != "" && !inside && !/^[ \t]*$/ { print page ": text between the marker of " name " and its block" > "/dev/stderr"; exit 1 }
    inside && /^```/ { inside = 0; name = ""; close(file); next }
    inside { print >> file }
  ' "$page"
done

# Runs the block NAME in run/NAME: as a shell script, or as a rowfall-sim script when the page
# shows it as one. Leaves the status in $status and the output in run/NAME/{out,err}.
run_block() {
  local dir=$work/run/$name
  mkdir -p "$dir"
  status=0
  case "$1" in
    sh) (cd "${2:-$dir}" && timeout 120 bash -euo pipefail "$work/blocks/$name") \
          >"$dir/out" 2>"$dir/err" || status=$? ;;
    sim) (cd "$dir" && timeout 120 rowfall-sim "$work/blocks/$name") \
           >"$dir/out" 2>"$dir/err" || status=$? ;;
  esac
  out=$dir/out err=$dir/err
  [ "$status" -eq 0 ] || fail "exit status $status: $(head -c 2000 "$err")"
}

# docs/rowfall-sim.md: start a game, move right while firing, look at the cannon, save a
# picture and stop.
check_sim-first-wave() {
  run_block sim
  for variable in cannonX shotActive score; do
    grep -q "^refresh=[0-9]* game=1 wave=1 frame=100 $variable=" "$out" || fail "no $variable at frame 100"
  done
  local x
  x=$(sed -n 's/.* frame=100 cannonX=//p' "$out")
  [ "${x:-0}" -gt 50 ] || fail "the cannon did not move right (cannonX=$x)"
  [ "$(grep -cE '^([0-9]+ ){29}[0-9]+$' "$out")" -eq 8 ] || fail "not 8 rows of 30 pixels"
  [ "$(head -c 4 "$work/run/$name/wave.png" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "no wave.png"
  grep -q "stopped by line 7 at .* frame 101)" "$err" || fail "did not stop at frame 101: $(cat "$err")"
}

# docs/rowfall-sim.md: a run of the first wave with Escape at the end, heard in full.
check_sim-hear-the-run() {
  run_block sh
  local wav=$work/run/$name/run.wav
  [ -f "$wav" ] || { fail "no run.wav"; return; }
  # More than ten seconds of 16-bit samples at 49 716 Hz, and not all of them silent.
  [ "$(stat -c %s "$wav")" -gt $((10 * 49716 * 2)) ] || fail "run.wav is under ten seconds"
  [ "$(tail -c +45 "$wav" | tr -d '\0' | head -c 1 | wc -c)" -eq 1 ] || fail "run.wav is silent"
  grep -q "the program exited" "$err" || fail "the run did not end by Escape: $(cat "$err")"
}

# docs/rowfall-sim.md: the whole state after each of the second game's first three passes.
check_sim-second-game() {
  run_block sim
  local frame counts=()
  for frame in 1 2 3; do
    counts+=("$(grep -c "^refresh=[0-9]* game=2 wave=1 frame=$frame " "$out" || true)")
  done
  # The whole state is some hundreds of lines, the same number after each pass.
  [ "${counts[0]}" -gt 100 ] && [ "${counts[1]}" = "${counts[0]}" ] && [ "${counts[2]}" = "${counts[0]}" ] ||
    fail "not the whole state three times (lines: ${counts[*]})"
  ! grep -q "never reached" "$err" || fail "$(grep "never reached" "$err")"
}

# README.md: the screenshots, made again from their scripts with a relative ROWFALL_SIM, are
# the committed files byte for byte. Run in a copy of the tree's pictures, so the tree is never
# written to.
check_readme-screenshots() {
  local copy=$work/copy
  mkdir -p "$copy/docs" "$copy/build/release/tools"
  cp -r "$src/docs/screenshots" "$copy/docs/"
  ln -s "$sim" "$copy/build/release/tools/rowfall-sim"
  run_block sh "$copy"
  local picture
  for picture in "$src"/docs/screenshots/*.png; do
    cmp -s "$picture" "$copy/docs/screenshots/$(basename "$picture")" ||
      fail "$(basename "$picture") differs from what make.sh renders; run it and commit the result"
  done
}

checks=$(declare -F | sed -n 's/^declare -f check_//p')
for name in $checks; do
  if [ -f "$work/blocks/$name" ]; then
    "check_$name"
  else
    echo "FAIL: no block is marked <!-- checked: $name --> any more" >&2
    failures=$((failures + 1))
  fi
done
for block in "$work"/blocks/*.page; do
  name=$(basename "$block" .page)
  grep -qx "$name" <<<"$checks" || fail "a marked block without a check here"
done

[ "$failures" -eq 0 ] || exit 1
echo "docs: $(wc -w <<<"$checks") examples do what their pages say"
