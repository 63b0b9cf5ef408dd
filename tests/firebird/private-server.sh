#!/usr/bin/env bash
# A private Firebird 3 server for the tests, on 127.0.0.1 only:
#   private-server.sh start DIR [PORT]   (no PORT, or 0: a free one is picked)
#   private-server.sh stop DIR
# Everything it has lives in DIR: its configuration, plugins, lock and
# temporary files, its own security database with a SYSDBA password made up
# for this run (DIR/sysdba.password, mode 0600) and the port (DIR/port). The
# system's service, configuration and passwords are never used.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/wait.sh"

fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
server=/usr/sbin/firebird

usage() {
  echo "usage: $0 start DIR [PORT] | stop DIR" >&2
  exit 2
}

listening() {
  ss -Hltn "sport = :$1" 2>/dev/null | grep -q .
}

pick_port() {
  local p
  for p in $(shuf -i 20000-59999 -n 100); do
    listening "$p" || { echo "$p"; return 0; }
  done
  echo "no free port found" >&2
  return 1
}

stop_server() {
  local dir=$1 pid
  [ -f "$dir/firebird.pid" ] || return 0
  pid=$(cat "$dir/firebird.pid")
  # It sometimes ignores SIGTERM: a few seconds, then SIGKILL.
  local signal
  for signal in TERM KILL; do
    kill -0 "$pid" 2>/dev/null || break
    kill -s "$signal" "$pid" 2>/dev/null || true
    wait_until 5 eval '! kill -0 "$pid" 2>/dev/null' || true
  done
  rm -f "$dir/firebird.pid"
}

start_server() {
  local dir=$1 port=${2:-0}
  command -v isql-fb >/dev/null && [ -x "$server" ] && [ -d "$fbroot/plugins" ] || {
    echo "Firebird 3 server packages are missing (firebird3.0-server, firebird3.0-utils)" >&2
    exit 1
  }
  # Whether the port is taken, and when the server listens, is asked of ss.
  command -v ss >/dev/null || {
    echo "ss is missing (package iproute2)" >&2
    exit 1
  }
  stop_server "$dir"
  rm -rf "$dir"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod 700 "$dir"
  mkdir "$dir/lock" "$dir/tmp"
  [ "$port" != 0 ] || port=$(pick_port)

  # With FIREBIRD_BOOT_BUILD the server takes its plugins, character sets,
  # messages and security database from $FIREBIRD; links are not followed.
  cp -r "$fbroot/plugins" "$fbroot/intl" "$dir/"
  cp "$fbroot/firebird.msg" /etc/firebird/3.0/plugins.conf "$dir/"
  cat >"$dir/firebird.conf" <<CONF
# The tests' own server: loopback only, its own port.
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
UdfAccess = None
# One server process for all connections: the engine starts once, not at
# every connection.
ServerMode = Super
CONF
  cat >"$dir/databases.conf" <<'CONF'
security.db = $(dir_secDb)/security3.fdb
CONF

  export FIREBIRD=$dir FIREBIRD_BOOT_BUILD=1 FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp
  local password
  password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  # The security database, made embedded; the password goes to isql on its
  # standard input, never on a command line.
  isql-fb -q -b >"$dir/setup.log" 2>&1 <<SQL
create database '$dir/security3.fdb';
create user SYSDBA password '$password' using plugin Srp;
commit;
SQL
  (umask 077; printf '%s' "$password" >"$dir/sysdba.password")
  printf '%s\n' "$port" >"$dir/port"

  setsid "$server" </dev/null >"$dir/server.out" 2>&1 &
  echo $! >"$dir/firebird.pid"
  # Listening, or gone: which one came true is asked once more after.
  wait_until 60 eval 'listening "$port" || ! kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null' || true
  if listening "$port"; then
    echo "private Firebird server on 127.0.0.1:$port (pid $(cat "$dir/firebird.pid"))"
    return 0
  fi
  echo "the private Firebird server did not start; its output:" >&2
  cat "$dir/server.out" "$dir"/firebird.log 2>/dev/null >&2 || true
  stop_server "$dir"
  exit 1
}

[ $# -ge 2 ] || usage
case $1 in
  start) start_server "$2" "${3:-0}" ;;
  stop)
    stop_server "$2"
    rm -rf "$2"
    ;;
  *) usage ;;
esac
