#!/usr/bin/env bash
# Start-up benchmark: vendral on a demo workstation beside two yardsticks
# built in the same tree, a bare Qt window and the layout twin (Vendral's
# window with nothing behind it), each started in turn on a private X display
# under the same session-bus conditions (no session bus).
#
#   bench/startup.sh [BUILD_DIR] [RUNS]     (RUNS: default 7)
#
# bench/startup_probe (bench/startup_probe.cpp) starts each program and
# times it by X events only, taking no processor time while it waits:
#   on screen  the MapNotify of the program's window;
#   finished   every panel final: the first drawing (DAMAGE extension) after
#              which the Replace button's blue arrow (#2746B8 in its left
#              30x25 pixels at 96,248) shows; the bare window, which has no
#              such button, is finished when first drawn;
#   memory     the peak resident memory (VmHWM) at the finish.
# Prints medians and the ratios of vendral's medians to the yardsticks'.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
. "$root/scripts/lib/xdrive.sh"

probe=$build/bench/startup_probe
if [ ! -x "$probe" ]; then
  echo "bench: $probe is missing: install libxcb1-dev and libxcb-damage0-dev" \
    "(scripts/install-deps.sh), configure and build again" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'xdrive_stop; rm -rf "$work"' EXIT
"$root/scripts/make-workstation.sh" "$work/ws" "$build" >/dev/null
. "$work/ws/environment"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
xdrive_start

arrow=(2746B8 96 248 30 25)
names=(vendral twin bare)
declare -A label=([vendral]=vendral [twin]="layout twin" [bare]="bare Qt window")

# Runs one program under the probe; appends "on-screen finished KiB".
measure() {
  local name=$1
  shift
  if ! "$probe" "$@" >>"$work/$name.txt" 2>"$work/stderr"; then
    echo "bench: $name:" >&2
    cat "$work/stderr" >&2
    return 1
  fi
}

for name in "${names[@]}"; do : >"$work/$name.txt"; done
for _ in $(seq "$runs"); do
  measure vendral 'Vendral 1.0.0.1' "${arrow[@]}" -- "$work/ws/vendral"
  measure twin 'Layout twin' "${arrow[@]}" -- "$build/bench/layout_twin"
  measure bare 'Bare window' -- "$build/bench/bare_window"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A shown done kib
for name in "${names[@]}"; do
  shown[$name]=$(cut -d' ' -f1 "$work/$name.txt" | median)
  done[$name]=$(cut -d' ' -f2 "$work/$name.txt" | median)
  kib[$name]=$(cut -d' ' -f3 "$work/$name.txt" | median)
done

printf 'Start-up, median of %d runs\n\n' "$runs"
printf '| program | window on screen (ms) | start-up finished (ms) | peak memory (MiB) |\n'
printf '|---|---:|---:|---:|\n'
for name in "${names[@]}"; do
  awk -v n="${label[$name]}" -v s="${shown[$name]}" -v d="${done[$name]}" -v k="${kib[$name]}" \
    'BEGIN { printf "| %s | %.0f | %.0f | %.1f |\n", n, s, d, k / 1024 }'
done
printf '\n| vendral / | window on screen | start-up finished | peak memory |\n|---|---:|---:|---:|\n'
for name in twin bare; do
  awk -v n="${label[$name]}" \
    -v s="${shown[vendral]}" -v d="${done[vendral]}" -v k="${kib[vendral]}" \
    -v s2="${shown[$name]}" -v d2="${done[$name]}" -v k2="${kib[$name]}" \
    'BEGIN { printf "| %s | %.2f× | %.2f× | %.2f× |\n", n, s / s2, d / d2, k / k2 }'
done
