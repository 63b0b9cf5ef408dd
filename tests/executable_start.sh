#!/usr/bin/env bash
# The real executable, copied alone into a temporary workstation directory and
# started under a virtual X server from another directory: the boxes of the
# start-up are answered with Enter, the main window must come up with its
# caption and size, and Закрыть must end the program with status 0.
#
# Usage: executable_start.sh <path of vendral> <version>
# Exit status 77 (skipped) when the X tools are missing.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  exe=$(realpath "$1")
  version=$2
  for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done

  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/station" "$work/home" "$work/elsewhere"
  cp "$exe" "$work/station/vendral"
  printf '[Setup]\r\nWindowId=12\r\n' >"$work/station/koravel.ini"
  # The workstation's settings: no alias store yet and no serial ports, so
  # that nothing outside the temporary directory is touched.
  cat >"$work/station/vendral.ini" <<EOF
[Settings]
AliasFile=$work/aliases.ini
SerialPorts=
EOF
  chmod 0600 "$work/station/vendral.ini"

  # A home of its own: no desktop folder, so no shortcut question.
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb
  unset XDG_DESKTOP_DIR
  cd "$work/elsewhere"
  # xvfb-run does not pass on the command's status when it is killed; the
  # inner part prints its verdict and exits with it.
  xvfb-run -a -s '-screen 0 1024x768x24' "$0" --inside "$work/station/vendral" "$version"
  exit $?
fi

exe=$2
version=$3
"$exe" &
pid=$!
finish() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

caption="^Vendral ${version//./\\.}\$"
deadline=$((SECONDS + 60))
main=
while [ -z "$main" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    echo "FAIL: the program ended with status $status before its window came up"
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "FAIL: no main window within 60 s"
    finish
    exit 1
  fi
  # A message box of the start-up (titled with the application title alone).
  box=$(xdotool search --onlyvisible --name '^Vendral$' 2>/dev/null | head -n1 || true)
  if [ -n "$box" ]; then
    echo "answering a message box with Enter"
    xdotool windowfocus --sync "$box" key Return
    sleep 0.3
    continue
  fi
  main=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n1 || true)
  sleep 0.2
done

geometry=$(xdotool getwindowgeometry "$main" | sed -n 's/^ *Geometry: //p')
if [ "$geometry" != 275x276 ]; then
  echo "FAIL: the window measures $geometry, not 275x276"
  finish
  exit 1
fi

# Закрыть (BitBtn2: 190, 248, 82 x 25).
xdotool mousemove --sync --window "$main" 231 260 click 1
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: Закрыть did not end the program"
  finish
  exit 1
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: the program ended with status $status"
  exit 1
fi
echo "PASS: the window came up and Закрыть ended the program with status 0"
