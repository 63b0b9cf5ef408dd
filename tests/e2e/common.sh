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
# `server`, `port`, `password`, `db` (the location), and server_pids (the
# server's processes, for SIGSTOP).
e2e_server_workstation() {
  server=$work/server
  "$root/tests/firebird/private-server.sh" start "$server" >/dev/null
  e2e_on_exit _e2e_server_stop
  port=$(cat "$server/port")
  password=$(cat "$server/sysdba.password")
  db=127.0.0.1/$port:$server/koravel.fdb
  {
    printf "SET NAMES UTF8;\nCREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s' DEFAULT CHARACTER SET WIN1251;\n" \
      "$db" "$password"
    cat "$root/tests/fixtures/host-schema.sql" "$root/scripts/demo-data.sql"
  } | isql-fb -q -b
  printf '[KoravelDB]\nSERVER NAME=%s\n' "$db" >"$ws/aliases.ini"
  sed -i "s/^DbPassword=.*/DbPassword=$password/" "$ws/vendral.ini"
}

# The server itself and, for a server that forks one process a connection,
# the processes serving them.
server_pids() {
  local main
  main=$(cat "$server/firebird.pid" 2>/dev/null) || return 0
  echo "$main" $(pgrep -P "$main" || true)
}

_e2e_server_stop() {
  # shellcheck disable=SC2046
  kill -CONT $(server_pids) 2>/dev/null || true
  "$root/tests/firebird/private-server.sh" stop "$server" >/dev/null 2>&1 || true
}
