# The real database's part of the Windows end-to-end tests: the program
# through the real client (gds32.dll forwarding to the Linux client, built by
# the test windows_real_client into REAL_CLIENT) against a private Firebird
# server on 127.0.0.1 with the demo's host data in a WIN1251 database.
# Sourced after common.sh and `e2e_begin`.

. "$ROOT/scripts/lib/hostdb.sh"

# real_server_begin: the server started (stopped at the end, continued first
# if the script stopped it) in `server`, `port`, `password` and `db` (the
# location), the host data in it; Wine finds the client's library; the
# desktop has the program's shortcut.
real_server_begin() {
  if [ ! -f "$REAL_CLIENT/gds32.dll.so" ]; then
    [ "${CI:-}" != true ] || fail "the real database client was not built (the test windows_real_client says why)"
    skip "the real database client was not built (the test windows_real_client says why)"
  fi
  hostdb_server_start "$e2e/server"
  e2e_on_exit hostdb_server_stop
  hostdb_server_host_data
  export WINEDLLPATH=$REAL_CLIENT
  # The shortcut is there already: no offer at start-up.
  find_desktop
  touch "$desktopUnix/Vendral.lnk"
}

# real_workstation NAME SERIAL [LOCATION [PASSWORD]]: a fresh workstation in
# `ws`: the program (the packaged one where the tree was given it), the
# client's placeholder, counter 12, the registrar on
# COM1 answering SERIAL, the alias pointing at LOCATION (the server's
# database by default), the settings with PASSWORD (the server's by default).
real_workstation() {
  ws=$e2e/$1
  rm -rf "$ws" && mkdir -p "$ws"
  cp "${SHIPPED_PROGRAM:-$VENDRAL}" "$ws/Vendral.exe"
  cp "$REAL_CLIENT/gds32.dll" "$ws/gds32.dll"
  cp "$SIMULATOR" "$ws/azimuth.dll"
  printf '[Setup]\r\nWindowId=12\r\n' >"$ws/koravel.ini"
  printf '[Registrar]\nPort=COM1\nSerial=%s\n' "$2" >"$ws/azimuth-sim.ini"
  printf '[KoravelDB]\r\nSERVER NAME=%s\r\n' "${3:-$db}" >"$ws/aliases.ini"
  (umask 077 && printf '[Settings]\r\nKkmPassword=0000\r\nDbPassword=%s\r\nAliasFile=%s\r\n' \
    "${4:-$password}" "$(winpath "$ws/aliases.ini")" >"$ws/vendral.ini")
}

# start: runs the program; `pid`, `window`, and `controls` once its start-up
# is done.
start() {
  "$WINE" "$ws/Vendral.exe" 2>/dev/null &
  pid=$!
  window=$(xdrive_wait_window "$CAPTION" 60) ||
    fail "no main window (a box instead: $(inspect --box Vendral 2>/dev/null || true))"
  e2e_wait_idle
}

# The journal's lines written since the script began.
journal() {
  local file
  file=$(find "$WINEPREFIX/drive_c/users" -path '*/Vendral/journal.log' 2>/dev/null | head -1)
  [ -z "$file" ] || cat "$file"
}

# expect_journal TEXT: the journal holds TEXT (a fixed string).
expect_journal() {
  journal | grep -qF -- "$1" || fail "the journal lacks '$1': $(journal | tail -5)"
}

# expect_hint NAME TEXT: the hint over control NAME holds TEXT (a fixed
# string) within a few seconds.
expect_hint() {
  local control=$1 wanted=$2 hint=
  wait_until 10 eval 'hint=$(inspect --hint "$control") && grep -qF -- "$wanted" <<<"$hint"' ||
    fail "the hint over $control reads: $hint"
}
