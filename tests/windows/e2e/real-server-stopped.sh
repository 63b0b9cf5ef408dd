#!/usr/bin/env bash
# The real Vendral.exe through a real client against a real server that stops
# answering (a paused server machine, a pulled cable: its process stopped with
# SIGSTOP): once before a refresh of the database panel, whose connecting
# gives up at its bound; one busy past the attach of a refresh's lookup,
# which the client's fb_cancel_operation cuts at its bound; and one stopped
# in the middle of a
# replacement waiting for the counter's row, which another connection holds:
# the replacement is given up at its bound, the box and the journal say that
# its outcome is unknown, and once the server runs again it holds nothing of
# it.
set -euo pipefail
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/real-server-common.sh"
e2e_begin
real_server_begin
serial_ports COM1
# The connection holding the counter's row, ended before the server stops.
e2e_on_exit '[ -z "${holder:-}" ] || kill "$holder" 2>/dev/null || true'
now_ms() {
  local now=${EPOCHREALTIME//[!0-9]/}
  echo $((now / 1000))
}
# refresh_in_vain: the database panel's refresh pressed ends in Нет
# подключения within the lookup's bound (10 s) and a margin for a shared
# machine and Wine, after `waited` ms.
read -r refresh_x refresh_y <<<"$(layout_centre SpeedButton3)"
refresh_in_vain() {
  local pressed
  pressed=$(now_ms)
  xdrive_click "$window" "$refresh_x" "$refresh_y"
  wait_until --every 0.5 "$(scaled 40)" eval 'controls=$(inspect) && grep -q "^StaticText1 enabled=1 readonly=0 Нет подключения$" <<<"$controls"' ||
    fail "the database panel did not say Нет подключения: $controls"
  waited=$(($(now_ms) - pressed))
  [ "$waited" -lt "$(scaled 18000)" ] || fail "the panel said Нет подключения only ${waited} ms after the refresh"
}

# --- Frozen before a refresh.
real_workstation frozen 00107777
start
expect_control StaticText1 'enabled=1 readonly=0 Подключено'
sleep 1 # the start-up lookup's detach, after its outcome
# shellcheck disable=SC2046
kill -STOP $(server_pids)
refresh_in_vain
expect_control BitBtn1 'enabled=0 readonly=0 Заменить'
xdrive_click "$window" "$BITBTN2_X" "$BITBTN2_Y"
expect_status "$pid" 0
# shellcheck disable=SC2046
kill -CONT $(server_pids)
pass "a server frozen before a refresh: Нет подключения ${waited} ms after it, Заменить disabled, Закрыть ended the program"

# --- Busy in the middle of a refresh's lookup, past its attach: the
# transaction's start runs a loop of many minutes for connections in WIN1251
# (the program's; this script's own are in UTF8), which the lookup's bound
# cuts through the client (fb_cancel_operation aborting the connection, and
# the loop with it).
real_workstation busy 00107777
start
expect_control StaticText1 'enabled=1 readonly=0 Подключено'
server_sql <<'SQL'
SET TERM ^;
CREATE TRIGGER busy_lookup ON TRANSACTION START AS
DECLARE n BIGINT = 0;
BEGIN
  IF ((SELECT MON$CHARACTER_SET_ID FROM MON$ATTACHMENTS
       WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION) = 52) THEN
    WHILE (n < 2000000000) DO n = n + 1;
END^
SET TERM ;^
COMMIT;
SQL
refresh_in_vain
# Cut by the client, which aborts the connection (a call left to itself would
# say "Сервер БД не ответил вовремя: подключение оставлено").
journal | grep -qE 'БД: Нет подключения: .*: Error (reading|writing) data (from|to) the connection$' ||
  fail "not cut by the client: $(journal | tail -1)"
xdrive_click "$window" "$BITBTN2_X" "$BITBTN2_Y"
expect_status "$pid" 0
server_sql <<'SQL'
DROP TRIGGER busy_lookup;
COMMIT;
SQL
pass "a server busy in a lookup: cut by the client's cancel ${waited} ms after the refresh, Закрыть ended the program"

# --- Stopped in the middle of a replacement.
before=$(server_state)
real_workstation stopped 00107777
start
expect_control BitBtn1 'enabled=1 readonly=0 Заменить'
mkfifo "$e2e/holder.in"
isql-fb -q <"$e2e/holder.in" >"$e2e/holder.out" 2>&1 &
holder=$!
exec 7>"$e2e/holder.in"
printf "CONNECT '%s' USER 'SYSDBA' PASSWORD '%s';\nUPDATE window SET NAME = NAME WHERE ID = 12;\nSELECT 'HELD' FROM RDB\$DATABASE;\n" \
  "$db" "$password" >&7
wait_until "$(scaled 60)" grep -q HELD "$e2e/holder.out" ||
  fail "the other connection did not take the row: $(cat "$e2e/holder.out")"
replaced=$(now_ms)
xdrive_click "$window" "$BITBTN1_X" "$BITBTN1_Y"
# The replacement attaches, adds the registrar row and waits for the
# counter's row (up to the 10 s lock bound): the server stops meanwhile.
sleep 2
# shellcheck disable=SC2046
kill -STOP $(server_pids)
xdrive_click "$window" "$BITBTN2_X" "$BITBTN2_Y"
xdrive_wait_window "$BOX" "$(scaled 60)" >/dev/null || fail "no box within 60 s of Закрыть"
waited=$(($(now_ms) - replaced))
# The replacement's bound, 14 s from Заменить, and a margin.
[ "$waited" -lt "$(scaled 24000)" ] || fail "the box came only ${waited} ms after Заменить"
text=$(inspect --box Vendral)
[[ $text == "Сервер БД не ответил вовремя, и замена ККМ прервана."* ]] || fail "the box reads '$text'"
close_box
expect_status "$pid" 0
expect_journal "Сервер БД не ответил вовремя, и замена ККМ прервана"
# shellcheck disable=SC2046
kill -CONT $(server_pids)
printf "ROLLBACK;\nQUIT;\n" >&7
exec 7>&-
wait "$holder" || true
holder=
after=$(server_state)
[ "$before" = "$after" ] || fail "the database changed: $after"
pass "a server stopped in a replacement: the box ${waited} ms after Заменить, the journal says so, nothing written"
