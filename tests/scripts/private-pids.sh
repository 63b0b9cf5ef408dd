#!/usr/bin/env bash
# scripts/lib/private-pids.sh, which the tests that start the program run
# under: beside a process named like the host program outside it, the
# command sees none, yet sees its own; the command's status comes back; what
# it leaves running ends with it. Skipped (77) where the kernel gives no PID
# namespace (the script then runs commands as they are).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
private=$root/scripts/lib/private-pids.sh
. "$root/scripts/lib/wait.sh"
passed=0
pass() {
  echo "PASS: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
if ! "$private" --check; then
  echo "SKIP: this kernel gives no PID namespace here"
  exit 77
fi

dir=$(mktemp -d)
outside=
trap '[ -z "$outside" ] || kill "$outside" 2>/dev/null || true; rm -rf "$dir"' EXIT
cp /bin/sleep "$dir/koravel.exe"
cp /bin/sleep "$dir/left-behind"
"$dir/koravel.exe" 120 &
outside=$!
# The kernel's names of the processes a command sees, one a line.
names='for p in /proc/[0-9]*; do cat "$p/comm" 2>/dev/null; done'

seen=$("$private" bash -c "$names")
[[ $seen != *koravel.exe* ]] || fail "the command saw the process named like the host program outside it: $seen"
[[ $seen == *bash* ]] || fail "the command did not see itself: $seen"
seen=$("$private" bash -c "\"\$1\" 120 & sleep 0.2; $names" - "$dir/koravel.exe")
[[ $seen == *koravel.exe* ]] || fail "the command did not see the process named like the host program it started: $seen"
pass "a process named like the host program outside is not seen; the command's own are"

status=0
"$private" sh -c 'exit 7' || status=$?
[ "$status" -eq 7 ] || fail "the command's status 7 came back as $status"
status=0
"$private" sh -c 'kill -KILL $$' || status=$?
[ "$status" -ne 0 ] || fail "a command killed by a signal came back as a success"
pass "the command's status comes back, a killed command's as a failure"

"$private" sh -c '"$1" 120 & exit 0' - "$dir/left-behind"
left_behind() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" != left-behind ] || return 0
  done
  return 1
}
# The kernel ends them as the namespace's first process ends: gone within
# moments, not necessarily by the time the command's status is back.
wait_until 30 eval '! left_behind' || fail "a process the command left running outlived it"
pass "what the command leaves running ends with it"

echo "Totals: $passed passed, 0 failed"
