#!/usr/bin/env bash
# Runs the database layer's Windows test program (tst_hostdb_server_windows)
# under Wine through the real client against a private Firebird server on
# 127.0.0.1, started here in SERVER_WORK and stopped at the end.
#
#   server-test.sh PROGRAM   (ctest gives WINE, WINEARCH, WINEPREFIX, HOME,
#                             REAL_CLIENT and SERVER_WORK)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$REAL_CLIENT/gds32.dll.so" ]; then
  echo "the real database client was not built (the test windows_real_client says why)"
  [ "${CI:-}" != true ] || exit 1
  exit 77
fi
server=$SERVER_WORK/server
"$here/../firebird/private-server.sh" start "$server" >/dev/null
trap '"$here/../firebird/private-server.sh" stop "$server" >/dev/null 2>&1 || true' EXIT
mkdir -p "$server/databases"
port=$(cat "$server/port")
VENDRAL_SERVER_PASSWORD=$(cat "$server/sysdba.password")
export VENDRAL_SERVER="127.0.0.1/$port:" VENDRAL_SERVER_PASSWORD
export VENDRAL_CLIENT="Z:${REAL_CLIENT//\//\\}\\gds32.dll" WINEDLLPATH=$REAL_CLIENT
bash "$here/run.sh" "$1" "$server/databases"
