#!/usr/bin/env bash
# Prepares a workstation directory as the host software's installation leaves
# it, with Vendral and the registrar simulator beside it:
#
#   scripts/make-workstation.sh DIR BUILD_DIR
#
# DIR gets vendral, koravel.ini (counter 12), vendral.ini (mode 0600),
# aliases.ini (alias KoravelDB), koravel.fdb (an embedded Firebird database
# with a few counters and registrars, counter 12 bound to an old registrar),
# libazimuth.so (the simulator: the registrar answers on the second of three
# ports with serial number 00107777) and `environment`, to be sourced before
# running vendral or isql-fb there (the database's private lock directory).
# An existing DIR is made anew. BUILD_DIR needs only the targets vendral and
# azimuth_simulator built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
build=$(cd "$2" && pwd)

rm -rf "$dir"
mkdir -p "$dir/firebird/lock" "$dir/firebird/tmp"
dir=$(cd "$dir" && pwd)

cp "$build/src/vendral" "$dir/"
cp "$build/tests/simulator/libazimuth.so" "$dir/"

cat >"$dir/environment" <<ENV
export FIREBIRD_LOCK='$dir/firebird/lock'
export FIREBIRD_TMP='$dir/firebird/tmp'
ENV

printf '[Setup]\r\nWindowId=12\r\n' >"$dir/koravel.ini"

cat >"$dir/aliases.ini" <<INI
[KoravelDB]
SERVER NAME=$dir/koravel.fdb
USER NAME=SYSDBA
INI

(umask 077 && cat >"$dir/vendral.ini" <<INI
[Settings]
DbUser=SYSDBA
DbPassword=
KkmPassword=0000
AliasFile=$dir/aliases.ini
SerialPorts=ttyS0, ttyS1, ttyUSB0
INI
)

cat >"$dir/azimuth-sim.ini" <<INI
[Registrar]
Port=ttyS1
Serial=00107777
INI

(
  . "$dir/environment"
  {
    printf "SET NAMES UTF8;\nCREATE DATABASE '%s' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;\n" \
      "$dir/koravel.fdb"
    cat "$root/tests/fixtures/host-schema.sql" "$root/scripts/demo-data.sql"
  } | isql-fb -q -b
)
