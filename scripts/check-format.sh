#!/usr/bin/env bash
# Checks that the C++ sources follow the committed .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
# clang-format names each file it would change in its warnings; a few files
# a run, the runs side by side.
status=0
report=$(git ls-files -z '*.cpp' '*.h' |
  xargs -0 -n 16 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 >/dev/null) || status=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not formatted by .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "clang-format failed:"
  echo "$report"
  exit 1
fi
echo "Formatting: every C++ source follows .clang-format"
