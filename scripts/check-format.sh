#!/usr/bin/env bash
# Checks that every C++ file is formatted as .clang-format says; names the files that are not.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    reformat them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find src tests tools bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One run over every file; its complaints name the files ("FILE:LINE:COL: error: ...").
if report="$(clang-format --dry-run --Werror "${files[@]}" 2>&1)"; then
  echo "check-format: ${#files[@]} files formatted" >&2
  exit 0
fi
echo "check-format: not formatted as .clang-format says (fix: scripts/check-format.sh --fix):" >&2
grep -o '^[^:]*:[0-9]*:[0-9]*: \(warning\|error\)' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
exit 1
