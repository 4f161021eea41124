#!/usr/bin/env bash
# The Debian package, built as README's packaging section builds it (the package preset, then
# cpack): what it holds, its control fields, lintian's verdict at every level, its copyright and
# changelog, that a second cpack run gives the same bytes, and that the build made only the game.
#   package_test.sh SOURCE_DIR WORK_DIR VERSION CXX_COMPILER OTHER_BUILD_DIR
set -euo pipefail
src=$1 work=$2 version=$3 cxx=$4 other_build=$5
maintainer="Package Check <package-check@example.org>"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work"
build=$work/build

# Without a maintainer, the package build stops at once and says what to set.
status=0
DEBFULLNAME= DEBEMAIL= cmake -S "$src" --preset package -B "$work/no-maintainer" \
  -DCMAKE_CXX_COMPILER="$cxx" >"$work/no-maintainer.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q ROWFALL_PACKAGE_MAINTAINER "$work/no-maintainer.log" ||
  fail "configuring the package without a maintainer did not stop with the variable's name"
# cpack from a build that is not the package's refuses before building anything.
status=0
(cd "$other_build" && cpack -G DEB) >"$work/other-build.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q "cmake --preset package" "$work/other-build.log" ||
  fail "cpack from another build did not refuse"

cmake -S "$src" --preset package -B "$build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DROWFALL_PACKAGE_MAINTAINER="$maintainer" >"$work/configure.log"
cmake --build "$build" -j "$(nproc)" >"$work/build.log"
(cd "$build" && cpack) >"$work/cpack.log"
deb=$build/rowfall_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }

# Only what is installed was built. (The game itself links the headless machine: it replays a
# recording on it to make a video clip.)
built=$(find "$build" -type f \( -name 'rowfall-sim' -o -name '*_tests' -o -name '*_bench' \
  -o -name 'make-icon' \) -printf '%P\n')
[ -z "$built" ] || fail "the package build made more than the game: $built"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(sort <<'LIST'
./usr/games/rowfall
./usr/share/applications/rowfall.desktop
./usr/share/doc/rowfall/changelog.gz
./usr/share/doc/rowfall/copyright
./usr/share/icons/hicolor/16x16/apps/rowfall.png
./usr/share/icons/hicolor/32x32/apps/rowfall.png
./usr/share/icons/hicolor/48x48/apps/rowfall.png
./usr/share/icons/hicolor/64x64/apps/rowfall.png
./usr/share/icons/hicolor/128x128/apps/rowfall.png
./usr/share/icons/hicolor/256x256/apps/rowfall.png
./usr/share/icons/hicolor/scalable/apps/rowfall.svg
./usr/share/man/man6/rowfall.6.gz
./usr/share/metainfo/org.rowfall.rowfall.metainfo.xml
LIST
)
[ "$files" = "$expected" ] || fail "file list differs:$(diff <(echo "$expected") <(echo "$files") | sed 's/^/\n  /')"

field() { dpkg-deb -f "$deb" "$1"; }
for pair in "Package=rowfall" "Version=$version" "Section=games" "Priority=optional" \
  "Maintainer=$maintainer" "Architecture=$(dpkg --print-architecture)"; do
  [ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "${pair%%=*} is '$(field "${pair%%=*}")'"
done
for library in libsdl2-2.0-0 libadplug libstdc++6 libc6 libavcodec59 libavformat59 libswscale6 \
  libswresample4; do
  [[ "$(field Depends)" == *"$library"* ]] || fail "Depends lacks $library: $(field Depends)"
done
[[ "$(field Description)" == "fixed-screen arcade shooter"$'\n'* ]] || fail "Description"

extracted=$work/extracted
dpkg-deb -x "$deb" "$extracted"
doc=$extracted/usr/share/doc/rowfall
[ "$(head -1 "$doc/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable format"
for text in "License: GPL-2+" "/usr/share/common-licenses/GPL-2" "SDL 2 (zlib" "AdPlug (LGPL-2.1+)"; do
  grep -qF "$text" "$doc/copyright" || fail "copyright lacks '$text'"
done
changelog=$(gzip -dc "$doc/changelog.gz")
[ "$(head -1 <<<"$changelog")" = "rowfall ($version) unstable; urgency=medium" ] ||
  fail "changelog's first line: $(head -1 <<<"$changelog")"
[[ "$changelog" == *" -- $maintainer  "* ]] || fail "changelog's entry is not signed by the maintainer"
gzip -dc "$extracted/usr/share/man/man6/rowfall.6.gz" | grep -q '^\.TH ROWFALL 6 ' ||
  fail "the compressed manual page is not the game's"
readelf -d "$extracted/usr/games/rowfall" | grep -q 'BIND_NOW' || fail "the game is not bound at start-up"
readelf -lW "$extracted/usr/games/rowfall" | grep -q 'GNU_RELRO' || fail "the game has no RELRO"
! readelf -SW "$extracted/usr/games/rowfall" | grep -qE '\.symtab|\.comment' ||
  fail "the game is not stripped"

# lintian, at every level: anything it says must be looked at, then fixed or recorded with its
# reason in cmake/install.cmake (and allowed here).
lintian_out=$(lintian --info --pedantic --display-experimental "$deb" 2>/dev/null) || true
[ -z "$lintian_out" ] || fail "lintian says:"$'\n'"$lintian_out"

# A second run, a second later and with the built files given new times, gives the same bytes.
first=$(sha256sum <"$deb")
sleep 1
touch "$build/rowfall" "$build"/data/*
rm "$deb"
(cd "$build" && cpack) >"$work/cpack-again.log"
[ "$(sha256sum <"$deb")" = "$first" ] || fail "a second cpack run gave other bytes"

[ "$failures" -eq 0 ] || exit 1
echo "package: $(basename "$deb") ${first%% *}"
