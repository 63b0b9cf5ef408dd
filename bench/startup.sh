#!/usr/bin/env bash
# Start-up benchmark: vendral in three scenarios beside the yardsticks built
# in the same tree and run in the same run, in turn: a bare Qt window, the
# layout twin (Vendral's window with nothing behind it) and the floor program
# (bench/floor_lookup: the Firebird calls of a start-up's lookup one after the
# other, no window). Each window runs on a private X display under the same
# session-bus conditions (no session bus).
#
#   bench/startup.sh [BUILD_DIR] [RUNS]     (RUNS: default 7)
#
# Scenarios:
#   demo       the demo workstation: the database a local file opened embedded
#   slow port  the same with a driver that takes 1 s on the port that does not
#              answer (the first of three; the registrar is on the second)
#   TCP        the database on a private Firebird server on 127.0.0.1
#              (tests/firebird/private-server.sh), one server process
#
# bench/startup_probe (bench/startup_probe.cpp) starts each program and
# times it by X events only, taking no processor time while it waits:
#   on screen  the MapNotify of the program's window;
#   finished   every panel final: the first drawing (DAMAGE extension) after
#              which the Replace button's blue arrow (#2746B8 in its left
#              30x25 pixels, scripts/lib/layout.sh) shows; the bare window, which has no
#              such button, is finished when first drawn;
#   memory     the peak resident memory (VmHWM) at the finish.
# The floor program is timed from its start to its end. Over TCP one more
# start runs through bench/trip_count, a relay that counts the round trips to
# the server. Prints medians and vendral's ratios to the yardsticks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
# The script's own numbers are read and written with a decimal point, whatever
# the locale (ru_RU.UTF-8 has a decimal comma); the programs measured keep the
# caller's locale.
awk() { LC_ALL=C command awk "$@"; }
sort() { LC_ALL=C command sort "$@"; }
. "$root/scripts/lib/xdrive.sh"
. "$root/scripts/lib/layout.sh"

probe=$build/bench/startup_probe
if [ ! -x "$probe" ]; then
  echo "bench: $probe is missing: install libxcb1-dev and libxcb-damage0-dev" \
    "(scripts/install-deps.sh), configure and build again" >&2
  exit 1
fi

work=$(mktemp -d)
server=$work/firebird-server
trap 'xdrive_stop; "$root/tests/firebird/private-server.sh" stop "$server" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# The three workstations: the demo's, one with a slow port, one over TCP.
"$root/scripts/make-workstation.sh" "$work/demo" "$build" >/dev/null
"$root/scripts/make-workstation.sh" "$work/slow" "$build" >/dev/null
printf 'NoAnswerDelayMs=1000\n' >>"$work/slow/azimuth-sim.ini"
"$root/scripts/make-workstation.sh" "$work/tcp" "$build" >/dev/null
"$root/tests/firebird/private-server.sh" start "$server" >/dev/null
port=$(cat "$server/port")
password=$(cat "$server/sysdba.password")
tcp_path="$work/tcp/koravel.fdb"
tcp_db="127.0.0.1/$port:$tcp_path"
sed -i "s|^SERVER NAME=.*|SERVER NAME=$tcp_db|" "$work/tcp/aliases.ini"
sed -i "s|^DbPassword=.*|DbPassword=$password|" "$work/tcp/vendral.ini"
. "$work/demo/environment"
xdrive_start

read -ra arrow <<<"2746B8 $(layout_picture BitBtn1)"
# The registrar panel's right part, where only the long progress text
# ("Поиск ККМ: ttyS0 (1 из 3)…", green) reaches: its outcome is shown once
# the green there is gone.
read -r px py pw ph <<<"${LAYOUT[StaticText2]}"
registrar_progress=(008000 $((px + 100)) "$py" $((pw - 103)) "$ph")
scenarios=(demo slow tcp)
declare -A title=([demo]="demo workstation (embedded)" [slow]="driver with one slow port (1 s), embedded"
  [tcp]="private server over TCP (127.0.0.1)")

# Runs one program under the probe; appends "on-screen finished KiB".
measure() {
  local out=$1
  shift
  if ! "$probe" "$@" >>"$work/$out.txt" 2>"$work/stderr"; then
    echo "bench: $out:" >&2
    cat "$work/stderr" >&2
    return 1
  fi
}

# Runs the floor program on a scenario's database; appends its milliseconds.
floor() {
  local scenario=$1 db start end
  db=$work/$scenario/koravel.fdb
  [ "$scenario" != tcp ] || db=$tcp_db
  start=$EPOCHREALTIME
  FIREBIRD_LOCK=$work/$scenario/firebird/lock FIREBIRD_TMP=$work/$scenario/firebird/tmp \
    VENDRAL_BENCH_PASSWORD=$password "$build/bench/floor_lookup" "$db" 12 00107777 || {
    echo "bench: the floor program failed on $scenario" >&2
    return 1
  }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }' >>"$work/floor-$scenario.txt"
}

for s in "${scenarios[@]}"; do : >"$work/vendral-$s.txt"; : >"$work/floor-$s.txt"; done
: >"$work/twin.txt"
: >"$work/bare.txt"
for _ in $(seq "$runs"); do
  for s in "${scenarios[@]}"; do
    mark=()
    [ "$s" != slow ] || mark=("${registrar_progress[@]}")
    (. "$work/$s/environment" && measure "vendral-$s" 'Vendral 1.0.0.1' "${arrow[@]}" "${mark[@]}" -- "$work/$s/vendral")
    floor "$s"
  done
  measure twin 'Layout twin' "${arrow[@]}" -- "$build/bench/layout_twin"
  measure bare 'Bare window' -- "$build/bench/bare_window"
done

# One more start over TCP, through the relay that counts the round trips.
coproc relay { "$build/bench/trip_count" "$port"; }
read -r relay_port <&"${relay[0]}"
sed -i "s|^SERVER NAME=.*|SERVER NAME=127.0.0.1/$relay_port:$tcp_path|" "$work/tcp/aliases.ini"
(. "$work/tcp/environment" && measure relay 'Vendral 1.0.0.1' "${arrow[@]}" -- "$work/tcp/vendral")
relay_out=${relay[0]}
eval "exec ${relay[1]}>&-" # the relay's input ends: it prints its count
read -r trips <&"$relay_out"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { cut -d' ' -f"$2" "$work/$1.txt" | median; }

printf 'Start-up, median of %d runs\n\n' "$runs"
printf '| program | window on screen (ms) | start-up finished (ms) | peak memory (MiB) |\n'
printf '|---|---:|---:|---:|\n'
row() {
  awk -v n="$1" -v s="$2" -v d="$3" -v k="$4" \
    'BEGIN { printf "| %s | %s | %.0f | %s |\n", n, s == "" ? "–" : sprintf("%.0f", s), d, k == "" ? "–" : sprintf("%.1f", k / 1024) }'
}
for s in "${scenarios[@]}"; do
  row "vendral, ${title[$s]}" "$(column "vendral-$s" 1)" "$(column "vendral-$s" 2)" "$(column "vendral-$s" 3)"
done
row "layout twin" "$(column twin 1)" "$(column twin 2)" "$(column twin 3)"
row "bare Qt window" "$(column bare 1)" "$(column bare 2)" "$(column bare 3)"
for s in "${scenarios[@]}"; do
  row "floor program, ${title[$s]}" "" "$(median <"$work/floor-$s.txt")" ""
done

printf '\n| vendral, scenario | finished / layout twin | finished / bare window | after the window / floor program | peak memory / layout twin |\n'
printf '|---|---:|---:|---:|---:|\n'
for s in "${scenarios[@]}"; do
  awk -v n="${title[$s]}" -v s="$(column "vendral-$s" 1)" -v d="$(column "vendral-$s" 2)" \
    -v k="$(column "vendral-$s" 3)" -v td="$(column twin 2)" -v tk="$(column twin 3)" \
    -v bd="$(column bare 2)" -v f="$(median <"$work/floor-$s.txt")" \
    'BEGIN { printf "| %s | %.2f× | %.2f× | %.2f× | %.2f× |\n", n, d / td, d / bd, (d - s) / f, k / tk }'
done
gap=$(awk '$4 >= 0 { print $2 - $4 }' "$work/vendral-slow.txt" | median)
printf '\nSlow port: the start-up finished %s ms after the registrar panel showed its outcome (median; of %s runs where the probe saw the progress text)\n' \
  "${gap:-?}" "$(awk '$4 >= 0' "$work/vendral-slow.txt" | wc -l)"
printf 'Round trips to the server in one start over TCP: %s\n' "$trips"
