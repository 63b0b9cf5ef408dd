#!/usr/bin/env bash
# The emulated 32-bit machine (scripts/lib/ia32-guest.sh) run from a checkout
# under /tmp, where the guest has a /tmp of its own in its memory: the
# current folder and a second shared folder, both under the host's /tmp,
# are there and writable, the guest's /tmp still works, the command's status
# comes back; and a guest that does not start in time ends at once with the
# reason. Uses the kernel the test command prepared (IA32_GUEST_CACHE);
# skipped (77) where it was not prepared.
#
#   ia32-guest.sh GUEST_CACHE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export IA32_GUEST_CACHE=$1
guest=$root/scripts/lib/ia32-guest.sh
passed=0
pass() {
  echo "PASS: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
if [ ! -f "$IA32_GUEST_CACHE/kernel/ready" ]; then
  echo "SKIP: the emulated machine is not prepared in $IA32_GUEST_CACHE (scripts/lib/ia32-guest.sh --prepare)"
  exit 77
fi

checkout=$(mktemp -d /tmp/vendral-guest-checkout.XXXXXX)
other=$(mktemp -d /tmp/vendral-guest-share.XXXXXX)
trap 'rm -rf "$checkout" "$other"' EXIT
echo original >"$other/before"

status=0
output=$(cd "$checkout" && "$guest" --timeout 600 --memory 2048 --share "$other" -- bash -c '
  set -e
  pwd >where
  uname -m >>where
  cat "$1/before" >"$1/after"
  echo scratch >/tmp/scratch && [ "$(cat /tmp/scratch)" = scratch ]
  echo "guest says hello"
  exit 3' - "$other" 2>&1) || status=$?
[ "$status" -eq 3 ] || fail "the command's status 3 came back as $status; the guest said: $output"
[ "$(cat "$checkout/where" 2>/dev/null)" = "$checkout"$'\n'x86_64 ] ||
  fail "the command did not run in the checkout under /tmp: $(cat "$checkout/where" 2>/dev/null); the guest said: $output"
[ "$(cat "$other/after" 2>/dev/null)" = original ] ||
  fail "the second shared folder under /tmp was not read and written; the guest said: $output"
[[ $output == *"guest says hello"* ]] || fail "the command's output did not come: $output"
pass "a checkout and a shared folder under /tmp: reached, written, the guest's /tmp works, the status comes back"

status=0
begun=$SECONDS
output=$(cd "$checkout" && IA32_GUEST_BOOT_TIMEOUT=0 "$guest" --memory 2048 -- true 2>&1) || status=$?
[ "$status" -eq 125 ] || fail "a guest not started in time ended with status $status: $output"
[[ $output == *"ia32-guest: the guest did not start within 0 s"* ]] ||
  fail "a guest not started in time did not say so: $output"
# At once: well before its command's own time limit (an hour by default).
[ $((SECONDS - begun)) -lt 300 ] || fail "the guest not started was ended only after $((SECONDS - begun)) s"
pass "a guest not started in time ends at once, saying so"

echo "Totals: $passed passed, 0 failed"
