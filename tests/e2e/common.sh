# The Linux end-to-end tests' own part of the end-to-end library
# (scripts/lib/e2e.sh, which holds the helpers both platforms share): the
# demo's workstation, the database helpers, and how the window says that its
# start-up is done. Sourced by each test after `set -euo pipefail`; the test
# then calls `e2e_begin BUILD_DIR`.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/e2e.sh"
. "$root/scripts/lib/hostdb.sh"

e2e_platform_begin() { :; }
e2e_platform_end() { :; }

# Enter in the box: the pointer rests on it, which gives it the keyboard on a
# display without a window manager.
e2e_confirm() {
  xdrive_key "$1" Return
}

# e2e_workstation: the demo's workstation in $work/ws, as `ws`, its
# environment sourced.
e2e_workstation() {
  ws=$work/ws
  "$root/scripts/make-workstation.sh" "$ws" "$build"
  . "$ws/environment"
}

# Waits until the start-up's slow steps (the registrar detection, the
# database lookup) are done: Заменить shows its blue picture again. For a
# start after which Заменить stays enabled.
e2e_wait_idle() {
  xdrive_wait_colour "$1" "$REPLACE_BLUE" $REPLACE_PICTURE ||
    fail "the start-up did not finish within 60 s"
}

# e2e_server_workstation: the demo's data on a private Firebird server over
# TCP (started in $work/server, stopped at the end, continued first if the
# test stopped it), and the workstation's alias and password pointing there:
# `server`, `port`, `password`, `db` (the location), and server_pids,
# server_sql and server_state (scripts/lib/hostdb.sh).
e2e_server_workstation() {
  hostdb_server_start "$work/server"
  e2e_on_exit hostdb_server_stop
  hostdb_server_host_data
  printf '[KoravelDB]\nSERVER NAME=%s\n' "$db" >"$ws/aliases.ini"
  sed -i "s/^DbPassword=.*/DbPassword=$password/" "$ws/vendral.ini"
}
