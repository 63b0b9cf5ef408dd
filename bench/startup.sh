#!/usr/bin/env bash
# Start-up benchmark: the time from start to the idle window and the peak
# memory of vendral on a demo workstation, beside a bare Qt window program of
# the same size, measured in the same run on a private X display.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
. "$root/scripts/lib/xdrive.sh"

work=$(mktemp -d)
trap 'xdrive_stop; rm -rf "$work"' EXIT
"$root/scripts/make-workstation.sh" "$work/ws" "$build" >/dev/null
. "$work/ws/environment"
xdrive_start

# Runs the program once; prints milliseconds to its visible window and the
# peak resident memory in KiB.
measure() {
  local program=$1 title=$2 start end pid id peak
  start=$(date +%s%N)
  "$program" >/dev/null 2>"$work/stderr" &
  pid=$!
  while ! id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1) || [ -z "$id" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "bench: $program ended before its window came up:" >&2
      cat "$work/stderr" >&2
      return 1
    fi
  done
  end=$(date +%s%N)
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$(((end - start) / 1000000)) $peak"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A ms kib
for name in vendral bare; do
  : >"$work/$name.txt"
done
for _ in $(seq "$runs"); do
  measure "$work/ws/vendral" '^Vendral 1\.0\.0\.1$' >>"$work/vendral.txt"
  measure "$build/bench/bare_window" '^Bare window$' >>"$work/bare.txt"
done
for name in vendral bare; do
  ms[$name]=$(cut -d' ' -f1 "$work/$name.txt" | median)
  kib[$name]=$(cut -d' ' -f2 "$work/$name.txt" | median)
done

printf 'Start-up to the idle window, median of %d runs\n\n' "$runs"
printf '| program | time to window (ms) | peak memory (MiB) |\n|---|---|---|\n'
for name in vendral bare; do
  awk -v n="$name" -v t="${ms[$name]}" -v k="${kib[$name]}" 'BEGIN { printf "| %s | %d | %.1f |\n", n, t, k / 1024 }'
done
awk -v tv="${ms[vendral]}" -v tb="${ms[bare]}" -v kv="${kib[vendral]}" -v kb="${kib[bare]}" \
  'BEGIN { printf "\nvendral / bare window: time %.2fx, memory %.2fx\n", tv / tb, kv / kb }'
