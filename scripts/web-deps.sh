#!/usr/bin/env bash
# Fetches the sources the web build compiles besides the game's own: the FM chip emulator of
# Debian's adplug source package (the same version as the libadplug-dev the window links), from
# Debian's archive. Nothing else is compiled from it. The files are kept outside the clone,
# keyed by version, so a repeat build uses them at once:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/rowfall/web/adplug-VERSION/{include/adplug,src}
# Prints that folder. The system's apt configuration is left alone: a private one, beside the
# cache, adds the deb-src entries for the archives the system already uses.
set -euo pipefail

version=$(dpkg-query -W -f='${Version}' libadplug-dev 2>/dev/null || true)
if [ -z "$version" ]; then
  version=$(apt-cache policy libadplug-dev | awk '/Candidate:/ {print $2}')
fi
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
  echo "web-deps: no version of adplug is known to apt (run scripts/setup.sh first)" >&2
  exit 1
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/rowfall/web"
dest="$cache/adplug-$version"
if [ -f "$dest/complete" ]; then
  echo "$dest"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.adplug-XXXXXX")
trap 'rm -rf "$work"' EXIT

# deb-src twins of the system's own Debian sources (deb822 and one-line forms).
apt_dir="$work/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -qi '^URIs:.*debian' "$f" || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -E '^deb[[:space:]].*debian' "$f" | sed -e 's/^deb[[:space:]]/deb-src /' \
    >>"$apt_dir/sources.list" || true
done
apt_opts=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts" -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)

echo "web-deps: fetching adplug $version's source from Debian's archive" >&2
apt-get "${apt_opts[@]}" update >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  exit 1
}
(cd "$work" && apt-get "${apt_opts[@]}" source "adplug=$version") >>"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  echo "web-deps: cannot fetch the source of adplug $version" >&2
  exit 1
}

tree=$(find "$work" -maxdepth 1 -type d -name 'adplug-*' | head -n 1)
out="$work/out"
mkdir -p "$out/include/adplug" "$out/src"
cp "$tree/src/nemuopl.h" "$tree/src/opl.h" "$tree/src/nukedopl.h" "$out/include/adplug/"
cp "$tree/src/nemuopl.cpp" "$tree/src/nukedopl.c" "$out/src/"
cp "$tree/COPYING" "$out/" 2>/dev/null || true
echo "$version" >"$out/complete"
rm -rf "$dest"
mv "$out" "$dest"
echo "$dest"
