#!/usr/bin/env bash
# Start-up benchmark: vendral in three scenarios beside the yardsticks built
# in the same tree and run in the same run, in turn: a bare Qt window, the
# layout twin (Vendral's window with nothing behind it) and the floor program
# (bench/floor_lookup: the Firebird calls of a start-up's lookup one after the
# other, no window). Each window runs on a private X display under the same
# session-bus conditions (no session bus).
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [WINDOWS_BUILD_DIR]     (RUNS: default 7)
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
# The floor program times its lookup itself, from just before its attach to
# just after its commit (the interval a lookup spans in Vendral), and is
# timed from its start to its end besides. Vendral's work beyond its window
# is its finish less the layout twin's (the same window with nothing behind
# it), set against the critical path of that work: the floor program's
# lookup, or with the slow port the driver's wait on it. Over TCP one more
# start runs through bench/trip_count, a relay that counts the round trips
# to the server. Prints medians and vendral's ratios to the yardsticks
# (docs/benchmarks.md says what each is). Each program runs in a PID
# namespace of its own (scripts/lib/private-pids.sh), so that a process
# named like the host program elsewhere on the machine stops none.
#
# Where the Windows tree is built (WINDOWS_BUILD_DIR, else the
# build-windows-ARCH that scripts/test.sh builds here), the Windows twin is
# timed the same way under Wine beside the Win32 layout twin
# (bench/layout_twin_win32.cpp: Vendral's Win32 window with nothing behind
# it) and a bare Win32 window of the same size (bench/bare_window_win32.cpp),
# all from that tree: Vendral.exe through the Windows tests' real database
# client (gds32.dll forwarding to the Linux client, which the tree's test
# windows_real_client builds) against the TCP scenario's server, or where
# that client is not built, the tests' VendralRecorded.exe over the
# recorded host database.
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

# The processes named like the host program, as Vendral looks for them (the
# file name of the command's first argument, or the kernel's name of the
# process, holding KORAVEL.EXE in any case): "PID NAME" a line.
host_programs() {
  local dir first comm
  for dir in /proc/[0-9]*; do
    comm=$(cat "$dir/comm" 2>/dev/null) || continue
    first=$(tr '\0' '\n' 2>/dev/null <"$dir/cmdline" | head -n 1) || first=
    first=${first##*[/\\]}
    if [[ ${comm^^} == *KORAVEL.EXE* || ${first^^} == *KORAVEL.EXE* ]]; then
      echo "${dir#/proc/} ${first:-$comm}"
    fi
  done
}
# Every Vendral that sees one stops at once ("программа Koravel запущена").
# Each program measured here runs in a PID namespace of its own
# (scripts/lib/private-pids.sh), where it sees only its own processes, so
# that one elsewhere on the machine (a test run's) costs no run. Where the
# kernel gives no such namespace, the benchmark does not start while one
# runs, rather than lose its measurements.
isolate=("$root/scripts/lib/private-pids.sh")
if ! "${isolate[0]}" --check; then
  isolate=()
  found=$(host_programs)
  if [ -n "$found" ]; then
    echo "bench: a process named like the host program runs on this machine (PID ${found%%$'\n'*})," \
      "and no PID namespace of its own can be had here: every Vendral started now would stop" \
      "at once; run the benchmark once it has ended" >&2
    exit 1
  fi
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
slow_port_wait_ms=1000
printf 'NoAnswerDelayMs=%d\n' "$slow_port_wait_ms" >>"$work/slow/azimuth-sim.ini"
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
  local found
  if ! "${isolate[@]}" "$probe" "$@" >>"$work/$out.txt" 2>"$work/stderr"; then
    echo "bench: $out:" >&2
    cat "$work/stderr" >&2
    found=$(host_programs)
    [ ${#isolate[@]} -gt 0 ] || [ -z "$found" ] ||
      echo "bench: a process named like the host program came meanwhile (PID ${found%%$'\n'*})" >&2
    return 1
  fi
}

# Runs the floor program on a scenario's database; appends its lookup's
# milliseconds (its own measure) to floor-lookup-SCENARIO.txt and its whole
# run's to floor-SCENARIO.txt. The clock is read in microseconds, digits only
# (bash writes $EPOCHREALTIME with the locale's decimal separator).
floor() {
  local scenario=$1 db start end lookup
  db=$work/$scenario/koravel.fdb
  [ "$scenario" != tcp ] || db=$tcp_db
  start=${EPOCHREALTIME//[!0-9]/}
  lookup=$(FIREBIRD_LOCK=$work/$scenario/firebird/lock FIREBIRD_TMP=$work/$scenario/firebird/tmp \
    VENDRAL_BENCH_PASSWORD=$password "${isolate[@]}" "$build/bench/floor_lookup" "$db" 12 00107777) || {
    echo "bench: the floor program failed on $scenario" >&2
    return 1
  }
  end=${EPOCHREALTIME//[!0-9]/}
  echo "$lookup" >>"$work/floor-lookup-$scenario.txt"
  awk -v us=$((end - start)) 'BEGIN { printf "%.1f\n", us / 1000 }' >>"$work/floor-$scenario.txt"
}

for s in "${scenarios[@]}"; do
  : >"$work/vendral-$s.txt"
  : >"$work/floor-$s.txt"
  : >"$work/floor-lookup-$s.txt"
done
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

# One more start over TCP, through the relay that counts the round trips. It
# prints its port, relays until its input ends, then prints its count: its
# input is a pipe held open here, its output a file, so that its count is
# read after it has ended, from no descriptor of its.
mkfifo "$work/relay-input"
"$build/bench/trip_count" "$port" <"$work/relay-input" >"$work/relay-output" &
relay=$!
exec {relay_input}>"$work/relay-input"
relay_port=
for _ in $(seq 100); do
  relay_port=$(sed -n 1p "$work/relay-output")
  [ -z "$relay_port" ] || break
  kill -0 "$relay" 2>/dev/null || break
  sleep 0.1
done
[ -n "$relay_port" ] || { echo "bench: the round-trip relay did not start" >&2; exit 1; }
sed -i "s|^SERVER NAME=.*|SERVER NAME=127.0.0.1/$relay_port:$tcp_path|" "$work/tcp/aliases.ini"
(. "$work/tcp/environment" && measure relay 'Vendral 1.0.0.1' "${arrow[@]}" -- "$work/tcp/vendral")
exec {relay_input}>&- # the relay's input ends: it prints its count and ends
wait "$relay" || { echo "bench: the round-trip relay failed" >&2; exit 1; }
trips=$(sed -n 2p "$work/relay-output")

# The Windows twin under Wine: Vendral.exe through the real database client
# against the TCP scenario's database (else the Windows tests'
# VendralRecorded.exe: the same program over the recorded host database),
# with the registrar simulator as azimuth.dll, beside the Win32 layout twin
# and a bare Win32 window of the same size, built in the same tree with the
# same toolchain. All run in one copy of the Windows tests' Wine prefix, its
# Wine server kept running throughout, so that none pays for the server's
# start; each is started once first, unmeasured. The row's name says which
# program and database it measured.
windows_twin() {
  local wbuild=$1 wine program recorded measured simulator bare twin key n=0 name desktop desktop_unix wws
  local real_client=$wbuild/tests/windows/realclient
  # The Wine the tree's tests run under.
  wine=$(grep -o 'WINE=[^;"]*' "$wbuild/tests/windows/CTestTestfile.cmake" 2>/dev/null | head -n 1)
  wine=${wine#WINE=}
  program=$wbuild/src/ui/win32/Vendral.exe
  recorded=$(find "$wbuild/tests/windows" -maxdepth 1 -name VendralRecorded.exe | head -n 1)
  simulator=$(find "$wbuild/tests/windows" -name azimuth.dll | head -n 1)
  bare=$wbuild/bare_window_win32.exe
  twin=$wbuild/layout_twin_win32.exe
  if [ -f "$program" ] && [ -f "$real_client/gds32.dll.so" ] && [ -f "$real_client/gds32.dll" ]; then
    measured=$program
    recorded=
  elif [ -n "$recorded" ]; then
    measured=$recorded
    echo "Windows twin: the real database client is not built in $real_client (the test" \
      "windows_real_client builds it): VendralRecorded.exe over the recorded host database instead"
  fi
  if [ -z "$wine" ] || [ -z "$measured" ] || [ -z "$simulator" ] || [ ! -f "$bare" ] || [ ! -f "$twin" ]; then
    echo "Windows twin: not measured: $wbuild lacks its tests' Wine, Vendral.exe, the" \
      "simulator, bare_window_win32.exe or layout_twin_win32.exe (build it as scripts/test.sh does)"
    return 0
  fi
  local arch template=$wbuild/tests/windows/template locale=$wbuild/tests/windows/locale
  # Under Wine, Vendral.exe looks for the host program among the Wine
  # server's programs only, and the Wine server must see its programs'
  # process ids as they do: no namespace of their own.
  local isolate=()
  arch=$(grep -o 'WINEARCH=win[0-9]*' "$wbuild/tests/windows/CTestTestfile.cmake" | head -n 1)
  arch=${arch#WINEARCH=}
  WINE=$wine WINEARCH=$arch bash "$root/tests/windows/prefix.sh" "$template" "$locale" >/dev/null
  (
    export WINEPREFIX=$work/wine/prefix HOME=$work/wine/home WINEARCH=$arch
    export LOCPATH=$locale LANG=ru_RU.UTF-8
    . "$root/tests/windows/wine-env.sh"
    mkdir -p "$HOME"
    cp -a "$template/prefix" "$WINEPREFIX"
    "$WINESERVER" -p
    trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
    # The serial ports, as the registry lists them; a launcher already on
    # the desktop, so that no question comes.
    key='HKLM\Hardware\DeviceMap\SerialComm'
    "$wine" reg add "$key" /f >/dev/null 2>&1
    for name in com1 com2 com3; do
      n=$((n + 1))
      "$wine" reg add "$key" /v "Serial$n" /d "$name" /f >/dev/null 2>&1
    done
    desktop=$("$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
      /v Desktop 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    desktop_unix=$("$wine" winepath -u "$desktop" 2>/dev/null | tr -d '\r')
    mkdir -p "$desktop_unix" && touch "$desktop_unix/Vendral.lnk"
    # The workstation: counter 12 bound to 00104413, the registrar on COM2.
    wws=$work/wine/ws
    mkdir -p "$wws"
    cp "$simulator" "$wws/azimuth.dll"
    printf '[Setup]\r\nWindowId=12\r\n' >"$wws/koravel.ini"
    printf '[Registrar]\nPort=COM2\nSerial=00107777\n' >"$wws/azimuth-sim.ini"
    cp "$measured" "$wws/Vendral.exe"
    local settings=
    if [ -z "$recorded" ]; then
      # The real client: Wine loads it from WINEDLLPATH, the program finds
      # its placeholder beside it; the database is the TCP scenario's.
      export WINEDLLPATH=$real_client
      cp "$real_client/gds32.dll" "$wws/gds32.dll"
      printf '[KoravelDB]\r\nSERVER NAME=%s\r\n' "$tcp_db" >"$wws/aliases.ini"
      settings="DbPassword=$password"$'\r\n'
      echo "Vendral.exe (private server over TCP, real client)" >"$work/win-program.txt"
    else
      printf '[ReadWindowBinding]\r\nOk=1\r\nWindowKnown=1\r\nBoundSerial=00104413\r\nSerialKnown=0\r\n' \
        >"$wws/recorded-store.ini"
      echo "VendralRecorded.exe (recorded database)" >"$work/win-program.txt"
      printf '[KoravelDB]\r\nSERVER NAME=C:\\Koravel\\koravel.fdb\r\n' >"$wws/aliases.ini"
    fi
    (umask 077 && printf '[Settings]\r\n%sAliasFile=Z:%s\r\n' "$settings" "${wws//\//\\}\\aliases.ini" \
      >"$wws/vendral.ini")
    : >"$work/win-vendral.txt"
    : >"$work/win-twin.txt"
    : >"$work/win-bare.txt"
    measure win-warm 'Vendral 1.0.0.1' "${win_arrow[@]}" -- "$wine" "$wws/Vendral.exe"
    measure win-warm 'Layout twin' "${win_arrow[@]}" -- "$wine" "$twin"
    measure win-warm 'Bare window' -- "$wine" "$bare"
    for _ in $(seq "$runs"); do
      measure win-vendral 'Vendral 1.0.0.1' "${win_arrow[@]}" -- "$wine" "$wws/Vendral.exe"
      measure win-twin 'Layout twin' "${win_arrow[@]}" -- "$wine" "$twin"
      measure win-bare 'Bare window' -- "$wine" "$bare"
    done
  )
}

# The Windows twin, when the Windows tree is there (the third argument, else
# the one scripts/test.sh builds for this machine).
if [ -n "${3:-}" ]; then
  windows_build=$(cd "$3" && pwd)
else
  . "$root/scripts/lib/windows-toolchain.sh" 2>/dev/null || WINDOWS_ARCH=x86_64
  windows_build=$root/build-windows-$WINDOWS_ARCH
fi
# Where the Win32 window shows Заменить's arrow: the same place in its
# client area as in the Qt window.
win_arrow=("${arrow[@]}")
if [ -f "$windows_build/CMakeCache.txt" ]; then
  windows_twin "$windows_build" >&2
else
  echo "bench: no Windows tree in $windows_build: the Windows twin is not measured" >&2
fi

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
printf '\nThe floor program, median of %d runs\n\n' "$runs"
printf '| database | its lookup, attach to commit (ms) | its whole run, start to end (ms) |\n'
printf '|---|---:|---:|\n'
for s in "${scenarios[@]}"; do
  awk -v n="${title[$s]}" -v l="$(median <"$work/floor-lookup-$s.txt")" \
    -v w="$(median <"$work/floor-$s.txt")" 'BEGIN { printf "| %s | %.1f | %.0f |\n", n, l, w }'
done

# Vendral's work beyond its window (its finish less the layout twin's) is
# set against what sets that work's length: the floor program's lookup
# where the lookup does, the driver's wait on the slow port where that
# wait does (the lookup's first half is done well before the wait ends, and
# its second half waits for the detection).
declare -A yardstick_name yardstick
for s in "${scenarios[@]}"; do
  yardstick_name[$s]="the floor program's lookup"
  yardstick[$s]=$(median <"$work/floor-lookup-$s.txt")
done
yardstick_name[slow]="the driver's wait on the first port"
yardstick[slow]=$slow_port_wait_ms
printf '\n| vendral, scenario | finished / layout twin | finished / bare window | (finished − layout twin finished) / critical path | critical path (ms) | peak memory / layout twin |\n'
printf '|---|---:|---:|---:|---|---:|\n'
for s in "${scenarios[@]}"; do
  awk -v n="${title[$s]}" -v d="$(column "vendral-$s" 2)" \
    -v k="$(column "vendral-$s" 3)" -v td="$(column twin 2)" -v tk="$(column twin 3)" \
    -v bd="$(column bare 2)" -v f="${yardstick[$s]}" -v fn="${yardstick_name[$s]}" \
    'BEGIN { printf "| %s | %.2f× | %.2f× | %.2f× | %s, %.0f | %.2f× |\n", n, d / td, d / bd, (d - td) / f, fn, f, k / tk }'
done
gap=$(awk '$4 >= 0 { print $2 - $4 }' "$work/vendral-slow.txt" | median)
printf '\nSlow port: the start-up finished %s ms after the registrar panel showed its outcome (median; of %s runs where the probe saw the progress text)\n' \
  "${gap:-?}" "$(awk '$4 >= 0' "$work/vendral-slow.txt" | wc -l)"
printf 'Round trips to the server in one start over TCP: %s\n' "$trips"

printf '\nThe Windows twin under Wine (%s), median of %d runs\n\n' "${windows_build##*/}" "$runs"
if [ -s "$work/win-vendral.txt" ] && [ -s "$work/win-twin.txt" ] && [ -s "$work/win-bare.txt" ]; then
  printf '| program | window on screen (ms) | start-up finished (ms) | peak memory of the Wine process (MiB) |\n'
  printf '|---|---:|---:|---:|\n'
  row "$(cat "$work/win-program.txt")" "$(column win-vendral 1)" "$(column win-vendral 2)" "$(column win-vendral 3)"
  row "Win32 layout twin" "$(column win-twin 1)" "$(column win-twin 2)" "$(column win-twin 3)"
  row "bare Win32 window" "$(column win-bare 1)" "$(column win-bare 2)" "$(column win-bare 3)"
  awk -v s="$(column win-vendral 1)" -v d="$(column win-vendral 2)" -v k="$(column win-vendral 3)" \
    -v ts="$(column win-twin 1)" -v td="$(column win-twin 2)" -v tk="$(column win-twin 3)" \
    -v bs="$(column win-bare 1)" -v bd="$(column win-bare 2)" \
    'BEGIN {
      printf "\nVendral.exe / Win32 layout twin: on screen %.2f×, finished %.2f×, peak memory %.2f×\n", s / ts, d / td, k / tk
      printf "Vendral.exe / bare Win32 window: on screen %.2f×, finished %.2f×\n", s / bs, d / bd
      printf "Vendral.exe finished − Win32 layout twin finished: %.0f ms\n", d - td
    }'
else
  echo "not measured"
fi
