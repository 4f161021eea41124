#!/usr/bin/env bash
# Records the golden expectations of every replay script in this directory: the surface hash
# after each frame pass, the whole FM register log and the script's own dumps. Run it only after a deliberate change
# of the rules, once the new runs have been checked against the rules (their dumps and
# screenshots), and commit the expectations with the change.
#   tests/replays/regenerate.sh [path/to/rowfall-sim]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sim="${1:-}"
if [ -z "$sim" ]; then
  build="$(mktemp -d /tmp/rowfall-replays.XXXXXX)"
  cmake -S "$here/../.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DROWFALL_BUILD_TESTS=OFF \
    -DROWFALL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target rowfall-sim -j "$(nproc)" >/dev/null
  sim="$build/tools/rowfall-sim"
fi
mkdir -p "$here/expected"
for script in "$here"/*.sim; do
  name="$(basename "$script" .sim)"
  "$sim" "$script" --quiet --frame-hashes "$here/expected/$name.hashes" \
    --fm-log "$here/expected/$name.fm" >"$here/expected/$name.dumps"
  echo "$name: $(wc -l <"$here/expected/$name.hashes") frame passes," \
    "$(wc -l <"$here/expected/$name.fm") register writes"
done
