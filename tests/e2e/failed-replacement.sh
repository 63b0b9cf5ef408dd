#!/usr/bin/env bash
# End to end, a replacement that fails half-way: the database refuses the
# window update after the registrar row was added. The error box is shown,
# the database panel turns red, the window stays open, and after Закрыть the
# database holds exactly what it held before.
#
#   tests/e2e/failed-replacement.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation
hostdb_sql "$ws" <<'SQL'
CREATE EXCEPTION WINDOW_LOCKED 'Окно заблокировано';
SET TERM ^;
CREATE TRIGGER WINDOW_NO_UPDATE FOR window BEFORE UPDATE AS
BEGIN
  EXCEPTION WINDOW_LOCKED;
END^
SET TERM ;^
COMMIT;
SQL
before=$(hostdb_sql "$ws" <<<'SELECT ID, SERIALNO FROM REGISTRATOR ORDER BY ID;')

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
close_box
xdrive_wait_gone "$BOX"
sleep 0.5
xdrive_screenshot "$window" "$work/failed.png"
expect_panel_colour "$work/failed.png" StaticText1 "$RED"
kill -0 "$pid" 2>/dev/null || fail "the window closed after a failed replacement"

xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
expect_clean_end "$pid"

binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=3 serial=00104413" ] || fail "binding after: $binding"
after=$(hostdb_sql "$ws" <<<'SELECT ID, SERIALNO FROM REGISTRATOR ORDER BY ID;')
[ "$before" = "$after" ] || fail "registrator rows changed: $after"
pass "the error shown, the window kept, the database unchanged after the program ended"
