#!/usr/bin/env bash
# Runs a command that sees no process of the machine but its own: in a PID
# namespace of its own, with a /proc of its own (as root; as another user,
# in a user namespace of its own as well, the user mapped to itself). The
# command and its children see each other as usual. Vendral stops when it
# sees a process named like the host program: started under this, it sees
# none of another test run's, of the Windows tests' under Wine, or of one
# run by hand. Where the kernel gives no such namespace, the command runs
# as it is, and says so.
#
# A namespace hides the processes outside it from those in it, not the other
# way round: the processes in it are still seen from outside. So it is the
# programs that look for the host program that run in one, each test that
# starts Vendral (and the benchmark's starts), and the tests that run a
# process so named run in one too, so that no other test's start sees it.
#
#   private-pids.sh COMMAND [ARGS...]
#   private-pids.sh --check       (status 0 where the namespace can be had)
set -euo pipefail
namespace=(--pid --fork --mount-proc --kill-child)
[ "$(id -u)" -eq 0 ] || namespace=(--user --map-current-user "${namespace[@]}")
if [ "${1:-}" = --check ]; then
  unshare "${namespace[@]}" true 2>/dev/null
  exit
fi
if unshare "${namespace[@]}" true 2>/dev/null; then
  # A shell is the namespace's first process and waits for the command: the
  # kernel spares the first process every signal it has no handler for,
  # which the command's own must not be.
  exec unshare "${namespace[@]}" bash -c '"$@"; exit $?' bash "$@"
fi
echo "private-pids: no PID namespace of its own here: the machine's other programs see these processes" >&2
exec "$@"
