#!/usr/bin/env bash
# The real Vendral.exe through a real client against a real server: the
# main road (a new registrar, whose Cyrillic name the server stores in
# WIN1251 byte for byte), a known registrar moved from another counter, a
# wrong password and an unreachable server (the server's or the client's own
# message in the database panel's hint and in the journal).
# REAL_SERVER_ROADS (blank-separated: main, moved, wrong-password,
# unreachable) takes only those, in that order (moved follows main); every
# road when it is empty.
set -euo pipefail
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/real-server-common.sh"
e2e_begin
real_server_begin
serial_ports COM1
# road NAME: whether this run takes the road NAME; one it does not is said.
road() {
  [ -z "${REAL_SERVER_ROADS:-}" ] || [[ " $REAL_SERVER_ROADS " == *" $1 "* ]] || {
    echo "not taken here: the road $1 (REAL_SERVER_ROADS=$REAL_SERVER_ROADS)"
    return 1
  }
}

# --- The main road: 00107777 is new, counter 12 bound to 00104413.
if road main; then
  real_workstation main 00107777
  start
  expect_control Edit3 "enabled=1 readonly=1 $db"
  expect_control Edit4 'enabled=1 readonly=1 00104413'
  expect_control StaticText1 'enabled=1 readonly=0 Подключено'
  expect_control BitBtn1 'enabled=1 readonly=0 Заменить'
  xdrive_click "$window" "$BITBTN1_X" "$BITBTN1_Y"
  xdrive_wait_window "$BOX" 60 >/dev/null || fail "no message after Заменить"
  text=$(inspect --box Vendral)
  [ "$text" = "ККМ успешно заменен!" ] || fail "the box reads '$text'"
  close_box
  expect_status "$pid" 0
  binding=$(server_sql <<'SQL'
SET HEADING OFF;
SELECT w.REGISTRATORID, TRIM(r.SERIALNO) FROM window w JOIN REGISTRATOR r ON r.ID = w.REGISTRATORID
  WHERE w.ID = 12;
SQL
  )
  binding=$(xargs <<<"$binding") # one line, single blanks
  [ "$binding" = "4 00107777" ] || fail "counter 12's binding: $binding"
  # The name as the server holds it, read in WIN1251: the host's bytes.
  name=$(server_sql WIN1251 <<'SQL' | od -An -tx1 | tr -d ' \n'
SET HEADING OFF;
SELECT '<' || NAME || '>' FROM REGISTRATOR WHERE ID = 4;
SQL
  )
  expected=$(printf '<Прим07к новый>' | iconv -f UTF-8 -t CP1251 | od -An -tx1 | tr -d ' \n')
  [[ $name == *"$expected"* ]] || fail "the new registrar's name in WIN1251: $name, not $expected"
  expect_journal 'БД: Подключено: окно 12, к нему привязана ККМ «00104413»; ККМ «00107777» в БД новая'
  pass "the main road: 00107777 bound to counter 12 as registrar 4 named in WIN1251, the box, status 0"
fi

# --- A known registrar, bound to counter 10, moved to counter 12.
if road moved; then
  real_workstation moved 00104411
  start
  expect_control Edit4 'enabled=1 readonly=1 00107777'
  expect_control StaticText1 'enabled=1 readonly=0 Подключено'
  xdrive_click "$window" "$BITBTN1_X" "$BITBTN1_Y"
  xdrive_wait_window "$BOX" 60 >/dev/null || fail "no message after Заменить"
  [ "$(inspect --box Vendral)" = "ККМ успешно заменен!" ] || fail "not the success message"
  close_box
  expect_status "$pid" 0
  state=$(server_sql <<'SQL'
SET HEADING OFF;
SELECT ID, COALESCE(REGISTRATORID, 0) FROM window ORDER BY ID;
SELECT COUNT(*) FROM REGISTRATOR;
SQL
  )
  state=$(xargs <<<"$state")
  [ "$state" = "10 0 11 2 12 1 4" ] || fail "after the move: $state"
  pass "a known registrar moved from counter 10 to counter 12, no registrar added"
fi

# --- A wrong password: the lookup fails with the server's message.
if road wrong-password; then
  real_workstation wrong-password 00107777 "$db" wrong
  start
  expect_control StaticText1 'enabled=1 readonly=0 Нет подключения'
  expect_control BitBtn1 'enabled=0 readonly=0 Заменить'
  expect_hint StaticText1 'Your user name and password are not defined'
  expect_journal 'Your user name and password are not defined'
  xdrive_click "$window" "$BITBTN2_X" "$BITBTN2_Y"
  expect_status "$pid" 0
  pass "a wrong password: Нет подключения, the server's message in the hint and the journal"
fi

# --- No server where the alias points.
if road unreachable; then
  real_workstation unreachable 00107777 "127.0.0.1/1:$server/koravel.fdb"
  start
  expect_control StaticText1 'enabled=1 readonly=0 Нет подключения'
  expect_control BitBtn1 'enabled=0 readonly=0 Заменить'
  expect_hint StaticText1 'Unable to complete network request to host "127.0.0.1"'
  expect_journal 'Unable to complete network request to host "127.0.0.1"'
  xdrive_click "$window" "$BITBTN2_X" "$BITBTN2_Y"
  expect_status "$pid" 0
  pass "an unreachable server: Нет подключения, the client's message in the hint and the journal"
fi
