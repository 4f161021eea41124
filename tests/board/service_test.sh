#!/usr/bin/env bash
# The board's systemd unit, with this build's program in place of the installed one: systemd
# finds nothing wrong in it (the manual page it names included), and its exposure under
# `systemd-analyze security` stays at 2.0 or below (it is 1.0: a network service that must
# allocate sockets and lower its workers' limits).
#   service_test.sh UNIT ROWFALL_BOARD
set -euo pipefail
unit=$1
board=$2
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -q '^ExecStart=/usr/local/bin/rowfall-board ' "$unit"
sed "s|^ExecStart=/usr/local/bin/rowfall-board |ExecStart=$board |" "$unit" >"$work/rowfall-board.service"
# The manual page its Documentation= names, from the source (verify asks man for it).
mkdir -p "$work/man/man1"
sed 's/@[A-Z_]*@/x/g' "$(dirname "$unit")/../rowfall-board.1.in" >"$work/man/man1/rowfall-board.1"
MANPATH=$work/man systemd-analyze verify "$work/rowfall-board.service"
systemd-analyze security --offline=yes --threshold=20 "$work/rowfall-board.service" | tail -1
for setting in DynamicUser=yes StateDirectory=rowfall-board ProtectSystem=strict \
  "--database sqlite:/var/lib/rowfall-board/"; do
  grep -q -- "$setting" "$unit" || { echo "FAIL: the unit lacks $setting" >&2; exit 1; }
done
