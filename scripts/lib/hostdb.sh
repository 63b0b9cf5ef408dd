# Runs SQL against a workstation's embedded host database with isql-fb.
# Sourced by the demo and the end-to-end tests; the workstation directory's
# `environment` file gives the private Firebird lock directory.

# hostdb_sql WORKSTATION_DIR: reads SQL from standard input.
hostdb_sql() {
  local ws=$1
  (
    . "$ws/environment"
    { printf "SET NAMES UTF8;\nCONNECT '%s' USER 'SYSDBA';\n" "$ws/koravel.fdb"; cat; } |
      isql-fb -q -b
  )
}

# Prints counter 12's binding as "window=12 registrator=ID serial=SERIALNO".
hostdb_binding() {
  local ws=$1 counter=${2:-12}
  hostdb_sql "$ws" <<SQL | awk 'NF { print "window=" $1 " registrator=" $2 " serial=" $3 }'
SET HEADING OFF;
SELECT w.ID, COALESCE(w.REGISTRATORID, 0), COALESCE(TRIM(r.SERIALNO), '-')
  FROM window w LEFT JOIN REGISTRATOR r ON r.ID = w.REGISTRATORID WHERE w.ID = $counter;
SQL
}

# The private Firebird server of an end-to-end test, Linux's or Windows's
# (tests/firebird/private-server.sh), with the demo's host data in a WIN1251
# database on it.
hostdb_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# hostdb_server_start DIR: the server started in DIR: `server`, `port`,
# `password` and `db` (the location of its database, not made yet). The
# caller has hostdb_server_stop run at its end, then makes the database with
# hostdb_server_host_data.
hostdb_server_start() {
  server=$1
  "$hostdb_root/tests/firebird/private-server.sh" start "$server" >/dev/null
  port=$(cat "$server/port")
  password=$(cat "$server/sysdba.password")
  db=127.0.0.1/$port:$server/koravel.fdb
}

hostdb_server_host_data() {
  {
    printf "SET NAMES UTF8;\nCREATE DATABASE '%s' USER 'SYSDBA' PASSWORD '%s' DEFAULT CHARACTER SET WIN1251;\n" \
      "$db" "$password"
    cat "$hostdb_root/tests/fixtures/host-schema.sql" "$hostdb_root/scripts/demo-data.sql"
  } | isql-fb -q -b
}

# The server itself and, for a server that forks one process a connection,
# the processes serving them: for SIGSTOP.
server_pids() {
  local main
  main=$(cat "$server/firebird.pid" 2>/dev/null) || return 0
  echo "$main" $(pgrep -P "$main" || true)
}

# The server continued, should the test have stopped it, and stopped.
hostdb_server_stop() {
  # shellcheck disable=SC2046
  kill -CONT $(server_pids) 2>/dev/null || true
  "$hostdb_root/tests/firebird/private-server.sh" stop "$server" >/dev/null 2>&1 || true
}

# server_sql [CHARSET]: SQL from standard input, on the server's database, in
# the connection character set CHARSET (UTF8 by default).
server_sql() {
  { printf "SET NAMES %s;\nCONNECT '%s' USER 'SYSDBA' PASSWORD '%s';\n" "${1:-UTF8}" "$db" "$password"; cat; } |
    isql-fb -q -b
}

# The server's bindings and registrars, one line each.
server_state() {
  server_sql <<'SQL'
SET HEADING OFF;
SELECT ID, REGISTRATORID FROM window ORDER BY ID;
SELECT ID, SERIALNO FROM REGISTRATOR ORDER BY ID;
SQL
}
