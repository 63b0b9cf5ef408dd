#!/usr/bin/env bash
# Runs the host database benchmark, embedded and over TCP against a private
# server that it starts and stops itself.  Usage: bench/hostdb/run.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
server=$(mktemp -d)/firebird-server
trap '"$root/tests/firebird/private-server.sh" stop "$server" >/dev/null' EXIT
"$root/tests/firebird/private-server.sh" start "$server" >/dev/null
"$build/bench/hostdb/hostdb_bench" "$server"
