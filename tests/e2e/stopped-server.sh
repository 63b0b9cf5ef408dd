#!/usr/bin/env bash
# End to end over TCP, a database server that stops answering in the middle
# of a replacement (a paused server machine, a pulled cable): the server's
# processes are stopped with SIGSTOP while the replacement, attached, waits
# for the counter's row, which another connection holds. Закрыть then ends
# the program within the replacement's bound: the replacement is cancelled
# from this side, the error box comes, and once the
# server runs again the database holds nothing of it.
#
#   tests/e2e/stopped-server.sh BUILD_DIR
#
# The box's text cannot be read from outside the program here; the logic's
# tests check it (a replacement that never reports).
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation

e2e_server_workstation
# The connection holding the counter's row, ended before the server stops.
e2e_on_exit '[ -z "${holder:-}" ] || kill "$holder" 2>/dev/null || true'
before=$(server_state)

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"

# Another connection holds counter 12's row, uncommitted.
mkfifo "$work/holder.in"
isql-fb -q <"$work/holder.in" >"$work/holder.out" 2>&1 &
holder=$!
exec 7>"$work/holder.in"
printf "CONNECT '%s' USER 'SYSDBA' PASSWORD '%s';\nUPDATE window SET NAME = NAME WHERE ID = 12;\nSELECT 'HELD' FROM RDB\$DATABASE;\n" \
  "$db" "$password" >&7
wait_until 60 grep -q HELD "$work/holder.out" || fail "the other connection did not take the row: $(cat "$work/holder.out")"

replaced=${EPOCHREALTIME//[!0-9]/}
xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
# The replacement attaches, adds the registrar row and waits for the
# counter's row (up to the 10 s lock bound): the server stops meanwhile.
sleep 2
# shellcheck disable=SC2046
kill -STOP $(server_pids)

xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
box=$(xdrive_wait_window "$BOX" 60) || fail "no error box within 60 s of Закрыть"
waited=$(((${EPOCHREALTIME//[!0-9]/} - replaced) / 1000))
# The replacement's bound, 14 s from its start (Заменить), and a margin for a
# sanitized build on two busy cores; without a bound the box would never come.
[ "$waited" -lt 22000 ] || fail "the error box came only ${waited} ms after Заменить"
# The error box (its icon red): the server being stopped, it can only be
# the replacement's cancelled at its bound; its text is the logic tests'.
xdrive_screenshot "$box" "$work/box.png"
[ "$(xdrive_count_colour "$work/box.png" "$RED" 0 0 60 60)" -gt 100 ] ||
  fail "the box shows no error icon"
xdrive_key "$box" Return
expect_clean_end "$pid"

# The server runs again; the other connection lets go.
# shellcheck disable=SC2046
kill -CONT $(server_pids)
printf "ROLLBACK;\nQUIT;\n" >&7
exec 7>&-
wait "$holder" || true
holder=
after=$(server_state)
[ "$before" = "$after" ] || fail "the database changed: $after"
pass "the replacement was given up ${waited} ms after Заменить, the error box shown, Закрыть ended the program, nothing written"
