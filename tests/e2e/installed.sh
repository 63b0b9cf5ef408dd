#!/usr/bin/env bash
# The program as the README's installation puts it on a workstation: this
# build installed with `cmake --install` into the demo workstation's folder
# (in place of the build's own copy), then the main road on it as a
# technician walks it, and the journal read afterwards: the start and the
# replacement in it, with the counter, the serial numbers before and after
# and the outcome.
#
#   tests/e2e/installed.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation

rm "$ws/vendral"
cmake --install "$build" --prefix "$ws" >"$work/install.log" ||
  fail "cmake --install failed: $(cat "$work/install.log")"
[ -x "$ws/vendral" ] || fail "cmake --install put no vendral into the workstation's folder"
export XDG_STATE_HOME=$work/state
journal=$XDG_STATE_HOME/vendral/journal.log

"$ws/vendral" &
pid=$!
window=$(xdrive_wait_window "$CAPTION")
e2e_wait_idle "$window"
xdrive_click "$window" $BITBTN1_X $BITBTN1_Y
close_box
expect_clean_end "$pid"

binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=4 serial=00107777" ] || fail "binding after: $binding"
[ -s "$journal" ] || fail "no journal at $journal"
grep -q ' | окно ? | запуск: '"$ws/vendral"'$' "$journal" || fail "no start in the journal"
grep -q ' | окно 12 | замена: было «00104413» (REGISTRATOR [0-9]*), стало «00107777» (№ прочитан из ККМ, REGISTRATOR 4), ККМ новая; записано$' \
  "$journal" || fail "no replacement in the journal: $(cat "$journal")"
[ "$(tail -n 1 "$journal" | sed 's/.* | //')" = "конец работы: после замены" ] ||
  fail "the journal's last line: $(tail -n 1 "$journal")"
pass "installed by cmake --install, the new registrar bound, and the journal says so"
