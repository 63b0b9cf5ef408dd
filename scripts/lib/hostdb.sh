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
