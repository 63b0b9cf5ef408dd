#!/usr/bin/env bash
# Ended by a signal: SIGTERM (a kill, the end of a desktop session) and
# SIGINT (Ctrl+C) each end the program with status 0, as its close box does,
# also after the database was opened. Nothing is written to the database.
#
#   tests/e2e/signal.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"
e2e_begin "$1"
e2e_workstation

for signal in TERM INT; do
  "$ws/vendral" &
  pid=$!
  xdrive_wait_window "$CAPTION" >/dev/null
  kill -s "$signal" "$pid"
  if ! wait_until 20 eval '! kill -0 "$pid" 2>/dev/null'; then
    kill -KILL "$pid"
    fail "SIG$signal did not end the program within 20 s"
  fi
  expect_clean_end "$pid"
done

binding=$(hostdb_binding "$ws")
[ "$binding" = "window=12 registrator=3 serial=00104413" ] || fail "binding after: $binding"
pass "SIGTERM and SIGINT each ended the program with status 0"
