#!/usr/bin/env bash
# End to end, a replacement that fails half-way: the database refuses the
# window update after the registrar row was added. The error box is shown,
# the database panel turns red, the window stays open, and after Закрыть the
# database holds exactly what it held before.
#
#   tests/e2e/failed-replacement.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
. "$root/scripts/lib/xdrive.sh"
. "$root/scripts/lib/hostdb.sh"
. "$root/tests/e2e/window.sh"

work=$(mktemp -d)
trap 'xdrive_stop; rm -rf "$work"' EXIT
ws=$work/ws
"$root/scripts/make-workstation.sh" "$ws" "$build"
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
. "$ws/environment"
xdrive_start

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window '^Vendral 1\.0\.0\.1$')
xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
box=$(xdrive_wait_window '^Vendral$')
xdrive_key "$box" Return
xdrive_wait_gone '^Vendral$'
sleep 0.5
xdrive_screenshot "$window" "$work/failed.png"
expect_panel_colour "$work/failed.png" StaticText1 "$RED"
kill -0 "$pid" 2>/dev/null || fail "the window closed after a failed replacement"

xdrive_click "$window" $BITBTN2_X $BITBTN2_Y
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "vendral ended with status $status"

binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=3 serial=00104413" ] || fail "binding after: $binding"
after=$(hostdb_sql "$ws" <<<'SELECT ID, SERIALNO FROM REGISTRATOR ORDER BY ID;')
[ "$before" = "$after" ] || fail "registrator rows changed: $after"
echo "1 passed, 0 failed"
