#!/usr/bin/env bash
# What the README and the pages of docs/ name is there: every file of the
# tree they name in code (a script, a source, a program of the build), every
# test they run with `ctest --test-dir build -R NAME`, and every page they
# link to.
#
#   tests/docs-commands.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
cd "$root"
pages=(README.md docs/*.md docs/ru/*.md)
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Files named in code spans: in the tree, or built in the build folder (a
# program also counts as there by its source, for trees built without it).
for page in "${pages[@]}"; do
  while read -r path; do
    [ -e "$path" ] || [ -e "$path.cpp" ] || [ -e "$build/$path" ] ||
      fail "$page names $path, which is neither in the tree nor built"
  done < <(grep -oE '`[^`]*`' "$page" |
    grep -oE '(^|[^A-Za-z0-9_./-])(scripts|tests|bench|packaging|src|cmake|docs)/[A-Za-z0-9_./+-]*' |
    sed -E 's/^[^a-z]//; s/[.,]+$//' | sort -u)
done

# The tests the pages run by name in build/.
for page in "${pages[@]}"; do
  for name in $(grep -oE 'ctest --test-dir build -R [A-Za-z0-9_-]+' "$page" | awk '{print $5}'); do
    ctest --test-dir "$build" -N -R "$name" | grep -q 'Total Tests: [1-9]' ||
      fail "$page runs the test $name, which the build does not have"
  done
done

# Links to other pages and pictures.
for page in "${pages[@]}"; do
  dir=$(dirname "$page")
  for target in $(grep -oE '\]\([^)#]+[)#]' "$page" | sed -E 's/^\]\(//; s/[)#]$//' | grep -v '://'); do
    [ -e "$dir/$target" ] || fail "$page links to $target, which is not there"
  done
done

[ "$failed" -eq 0 ] || exit 1
echo "PASS: every file, test and page the README and docs/ name is there"
