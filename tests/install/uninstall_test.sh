#!/usr/bin/env bash
# README's uninstall, run as the page shows it from a tree whose build/game is this build:
# after an install into a prefix that did not exist, nothing is left of it; after one into a
# prefix with folders of its own, exactly those folders are left. Installing twice changes
# neither.
#   uninstall_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1 build=$2 work=$3
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work/tree/build"
ln -s "$build" "$work/tree/build/game"
block=$work/uninstall.sh
awk '/^<!-- checked in tests\/install: uninstall -->$/ { marked = 1; next }
     marked && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }' "$src/README.md" >"$block"
[ -s "$block" ] || { echo "FAIL: README.md has no uninstall block marked for this test" >&2; exit 1; }

# install PREFIX TIMES, then README's uninstall; leaves in $left what is left under the
# prefix's parent.
install_and_uninstall() {
  local prefix=$1 times=$2 i
  for ((i = 0; i < times; i++)); do
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
      fail "install into $prefix: $(cat "$work/install.log")"
  done
  [ -x "$prefix/bin/rowfall" ] || fail "nothing was installed into $prefix"
  (cd "$work/tree" && bash -euo pipefail "$block") || fail "the uninstall block failed"
  left=$(cd "$(dirname "$prefix")" && find . -mindepth 1 | sort)
}

# Into ~/.local of a new account: the prefix itself is the install's.
mkdir -p "$work/new"
install_and_uninstall "$work/new/.local" 2
[ -z "$left" ] || fail "left after uninstalling from a new prefix:"$'\n'"$left"

# Into a prefix with folders of its own, one of them on the install's way and empty: it stays.
mkdir -p "$work/used/.local/share/icons" "$work/used/.local/bin"
touch "$work/used/.local/bin/tool"
install_and_uninstall "$work/used/.local" 1
expected=$(printf '%s\n' ./.local ./.local/bin ./.local/bin/tool ./.local/share ./.local/share/icons)
[ "$left" = "$expected" ] || fail "left after uninstalling from a prefix in use:"$'\n'"$left"

[ "$failures" -eq 0 ] || exit 1
echo "uninstall: nothing left that the install made"
