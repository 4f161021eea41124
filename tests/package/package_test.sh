#!/usr/bin/env bash
# The Debian packages, built as README's packaging section builds them. With cpack (the package
# preset, then cpack): what it holds, its control fields, lintian's verdict at every level, its
# copyright and changelog, that a second cpack run gives the same bytes, and that the build made
# only the game. From debian/: the source package made from the tree and built by
# dpkg-buildpackage into the same binary package and the board's beside it, lintian-clean on
# all of them.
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

# what_else_was_built DIR: the tests, tools and benchmarks found in DIR, which the game's own
# build never makes.
what_else_was_built() {
  find "$1" -type f \( -name 'rowfall-sim' -o -name '*_tests' -o -name '*_bench' \
    -o -name 'make-icon' \) -printf '%P\n'
}
# Only what is installed was built. (The game itself links the headless machine: it replays a
# recording on it to make a video clip.)
built=$(what_else_was_built "$build")
[ -z "$built" ] || fail "the package build made more than the game: $built"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(sort <<'LIST'
./usr/games/rowfall
./usr/lib/games/rowfall/rowfall-clips.so
./usr/share/applications/rowfall.desktop
./usr/share/doc/rowfall/README.md.gz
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
for library in libsdl2-2.0-0 libadplug libstdc++6 libc6 libavcodec59 libavformat59 libavutil57 \
  libswresample4 libebur128-1 libcurl4; do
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
# The README the manual page names, whole.
gzip -dc "$doc/README.md.gz" | cmp -s - "$src/README.md" || fail "the README shipped is not the tree's"
gzip -dc "$extracted/usr/share/man/man6/rowfall.6.gz" | grep -q 'README.md.gz' ||
  fail "the manual page does not say where the README is"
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

# The source package, as a distribution builds it: dpkg-source makes it from the tree (never
# from a build inside it, nor from .git), then dpkg-buildpackage builds the source and binary
# packages from what it unpacks to, the game and the board, in parallel.
source_work=$work/source
mkdir -p "$source_work"
(cd "$source_work" && dpkg-source -b "$src") >"$work/dpkg-source.log" 2>&1 ||
  { echo "FAIL: dpkg-source -b: $(cat "$work/dpkg-source.log")" >&2; exit 1; }
dsc=$source_work/rowfall_${version}.dsc
[ -f "$dsc" ] || { echo "FAIL: no $dsc" >&2; exit 1; }
tarball=$source_work/rowfall_${version}.tar.xz
contents=$(tar tf "$tarball" | cut -d/ -f2- | sort)
for path in CMakeLists.txt debian/control debian/rules debian/changelog debian/source/format \
  src/platform/sdl/main.cpp data/rowfall.6.in; do
  grep -qx "$path" <<<"$contents" || fail "the source package lacks $path"
done
stray=$(grep -E '(^|/)(build|out|\.git)(/|$)' <<<"$contents" | head -5 || true)
[ -z "$stray" ] || fail "the source package holds a build or git's files: $stray"
[ "$(sed -n 's/^Format: //p' "$dsc")" = "3.0 (native)" ] || fail "the source format is not 3.0 (native)"
[ "$(sed -n 's/^Version: //p' "$dsc")" = "$version" ] ||
  fail "debian/changelog's version is not the game's $version"
for library in libsdl2-dev libadplug-dev libpng-dev libavcodec-dev libavformat-dev \
  libswscale-dev libswresample-dev libebur128-dev libcurl4-openssl-dev nlohmann-json3-dev \
  libboost-dev libsqlite3-dev libpq-dev; do
  grep -q "^Build-Depends:.*\b$library\b" "$dsc" || fail "Build-Depends lacks $library"
done

(cd "$source_work" && dpkg-source -x "$dsc" unpacked) >>"$work/dpkg-source.log" 2>&1
status=0
(cd "$source_work/unpacked" &&
  DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -us -uc) \
  >"$work/dpkg-buildpackage.log" 2>&1 || status=$?
[ "$status" -eq 0 ] ||
  { echo "FAIL: dpkg-buildpackage (status $status): $(tail -30 "$work/dpkg-buildpackage.log")" >&2; exit 1; }
changes=$source_work/rowfall_${version}_$(dpkg --print-architecture).changes
debian_deb=$source_work/rowfall_${version}_$(dpkg --print-architecture).deb
[ -f "$changes" ] && [ -f "$debian_deb" ] || { echo "FAIL: no .changes or .deb" >&2; exit 1; }
# What the build leaves in its tree never goes into a source package made from it again.
mkdir -p "$source_work/again"
(cd "$source_work/again" && dpkg-source -b "$source_work/unpacked") >>"$work/dpkg-source.log" 2>&1 ||
  fail "dpkg-source -b after the build: $(tail -5 "$work/dpkg-source.log")"
again=$(tar tf "$source_work/again/rowfall_${version}.tar.xz" | cut -d/ -f2- | sort)
[ "$again" = "$contents" ] ||
  fail "a source package made after the build holds more:$(diff <(echo "$contents") <(echo "$again") | grep '^>' | head -5)"
built=$(what_else_was_built "$source_work/unpacked")
[ -z "$built" ] || fail "dpkg-buildpackage made more than the game and the board: $built"

# The same package as cpack's: the same files, in /usr/games and /usr/share, and the same
# fields but the maintainer's.
debian_files=$(dpkg-deb -c "$debian_deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$debian_files" = "$expected" ] ||
  fail "dpkg-buildpackage's file list differs:$(diff <(echo "$expected") <(echo "$debian_files") | sed 's/^/\n  /')"
for name in Package Version Section Priority Architecture Description; do
  [ "$(dpkg-deb -f "$debian_deb" "$name")" = "$(field "$name")" ] ||
    fail "$name differs from cpack's: '$(dpkg-deb -f "$debian_deb" "$name")'"
done
for library in libsdl2-2.0-0 libadplug libstdc++6 libc6; do
  [[ "$(dpkg-deb -f "$debian_deb" Depends)" == *"$library"* ]] || fail "Depends lacks $library"
done
debian_extracted=$work/debian-extracted
dpkg-deb -x "$debian_deb" "$debian_extracted"
readelf -d "$debian_extracted/usr/games/rowfall" | grep -q 'BIND_NOW' ||
  fail "dpkg-buildpackage's game is not bound at start-up"
[ "$(gzip -dc "$debian_extracted/usr/share/doc/rowfall/changelog.gz" | head -1)" = \
  "rowfall ($version) unstable; urgency=medium" ] || fail "dpkg-buildpackage's changelog"
gzip -dc "$debian_extracted/usr/share/doc/rowfall/README.md.gz" | cmp -s - "$src/README.md" ||
  fail "dpkg-buildpackage's README is not the tree's"
# debian/changelog dates the release as the build's own changelog does.
[ "$(gzip -dc "$debian_extracted/usr/share/doc/rowfall/changelog.gz" | sed -n 's/^ -- .*>  //p')" = \
  "$(sed -n 's/^ -- .*>  //p' <<<"$changelog")" ] || fail "debian/changelog's date is not the release's"

# The board's package, built beside the game's: the server, its manual page, its unit naming
# the installed program (installed, neither enabled nor started), its documentation and the
# sample reverse-proxy configuration; dependencies found from the binary.
board_deb=$source_work/rowfall-board_${version}_$(dpkg --print-architecture).deb
[ -f "$board_deb" ] || { echo "FAIL: no $board_deb" >&2; exit 1; }
board_files=$(dpkg-deb -c "$board_deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
board_expected=$(sort <<'LIST'
./lib/systemd/system/rowfall-board.service
./usr/bin/rowfall-board
./usr/share/doc/rowfall-board/board.md.gz
./usr/share/doc/rowfall-board/changelog.gz
./usr/share/doc/rowfall-board/copyright
./usr/share/doc/rowfall-board/examples/nginx.conf
./usr/share/man/man1/rowfall-board.1.gz
LIST
)
[ "$board_files" = "$board_expected" ] ||
  fail "the board's file list differs:$(diff <(echo "$board_expected") <(echo "$board_files") | sed 's/^/\n  /')"
board_field() { dpkg-deb -f "$board_deb" "$1"; }
for pair in "Package=rowfall-board" "Version=$version" "Section=net" \
  "Architecture=$(dpkg --print-architecture)"; do
  [ "$(board_field "${pair%%=*}")" = "${pair#*=}" ] ||
    fail "the board's ${pair%%=*} is '$(board_field "${pair%%=*}")'"
done
for library in libsqlite3-0 libpq5 zlib1g libstdc++6 libc6; do
  [[ "$(board_field Depends)" == *"$library"* ]] || fail "the board's Depends lacks $library"
done
# A server with no window and no clips: neither SDL nor FFmpeg's libraries.
for library in libsdl2 libavcodec libavformat libcurl; do
  [[ "$(board_field Depends)" != *"$library"* ]] || fail "the board depends on $library"
done
board_extracted=$work/board-extracted
dpkg-deb -x "$board_deb" "$board_extracted"
dpkg-deb -e "$board_deb" "$work/board-control"
board_program=$board_extracted/usr/bin/rowfall-board
readelf -d "$board_program" | grep -q 'BIND_NOW' || fail "the board is not bound at start-up"
[ "$("$board_program" --version)" = "rowfall-board $version" ] || fail "the board's --version"
"$board_program" admin --help | grep -q pg_dump || fail "the board's admin --help"
unit=$board_extracted/lib/systemd/system/rowfall-board.service
diff <(sed 's|^ExecStart=/usr/local/bin/rowfall-board |ExecStart=/usr/bin/rowfall-board |' \
  "$src/data/systemd/rowfall-board.service") "$unit" >/dev/null ||
  fail "the packaged unit is not data/systemd's naming /usr/bin/rowfall-board"
# debhelper's maintainer scripts: the unit is never started, and enabled again on an upgrade
# only where it was installed before (a fresh install's was-enabled is true, so an enable
# that debian-installed does not guard would enable it).
postinst=$work/board-control/postinst
! grep -q 'deb-systemd-invoke' "$postinst" || fail "the board's package starts its unit"
! grep -q 'deb-systemd-helper enable' "$postinst" || grep -q 'deb-systemd-helper debian-installed' "$postinst" ||
  fail "the board's package enables its unit"
gzip -dc "$board_extracted/usr/share/doc/rowfall-board/board.md.gz" | cmp -s - "$src/docs/board.md" ||
  fail "the board.md shipped is not the tree's"
cmp -s "$board_extracted/usr/share/doc/rowfall-board/examples/nginx.conf" "$src/data/board/nginx.conf" ||
  fail "the nginx example shipped is not data/board's"
# docs/board.md shows the example as it is shipped, its comment aside.
diff <(sed -n '/^```nginx$/,/^```$/p' "$src/docs/board.md" | sed '1d;$d') \
  <(grep -v '^#' "$src/data/board/nginx.conf") >/dev/null ||
  fail "docs/board.md's nginx block is not data/board/nginx.conf"
gzip -dc "$board_extracted/usr/share/man/man1/rowfall-board.1.gz" | grep -q '^\.TH ROWFALL-BOARD 1 ' ||
  fail "the board's manual page"
[ "$(gzip -dc "$board_extracted/usr/share/doc/rowfall-board/changelog.gz" | head -1)" = \
  "rowfall ($version) unstable; urgency=medium" ] || fail "the board's changelog"
grep -qF "License: GPL-2+" "$board_extracted/usr/share/doc/rowfall-board/copyright" ||
  fail "the board's copyright"

# lintian at every level on the source package and every binary one (.changes names them all).
lintian_out=$(lintian --info --pedantic --display-experimental "$changes" 2>/dev/null) || true
[ -z "$lintian_out" ] || fail "lintian says of the source package's build:"$'\n'"$lintian_out"

[ "$failures" -eq 0 ] || exit 1
echo "package: $(basename "$deb") ${first%% *}; source package: $(basename "$dsc")"
