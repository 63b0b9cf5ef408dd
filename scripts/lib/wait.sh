# Waiting for something to come true: the one polling loop of the scripts.
# Sourced by the scripts that wait (X driving, the end-to-end tests).
#
# Every wait here bounds the test's patience, never what it checks. Where
# the programs run much slower than on this machine's own processor (the
# 32-bit lane runs them in an emulated machine), VENDRAL_WAIT_SCALE, a whole
# number, multiplies every such bound: wait_until's, and those a script
# gives other commands through `scaled`.
WAIT_SCALE=${VENDRAL_WAIT_SCALE:-1}

# scaled SECONDS: the bound, multiplied by the scale.
scaled() {
  echo $(($1 * WAIT_SCALE))
}

# wait_until [--every SECONDS] SECONDS COMMAND [ARGS...]
# Runs COMMAND in this shell (so it may set variables for the caller) every
# tenth of a second, or every --every seconds, until it succeeds: returns 0
# then, and 1 when it has not succeeded within SECONDS times the scale. The
# time is read from the clock, so a slow COMMAND does not stretch the wait;
# COMMAND always runs at least once, and once more after the last pause.
#
# The clock is read as digits only: bash writes $EPOCHREALTIME with the
# locale's decimal separator (a comma under ru_RU.UTF-8), and its six decimals
# make the digits the microseconds.
wait_until() {
  # Its own names are odd, so that a COMMAND run by eval sees the caller's.
  local _wait_every=0.1 _wait_deadline
  if [ "$1" = --every ]; then
    _wait_every=$2
    shift 2
  fi
  _wait_deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * WAIT_SCALE * 1000000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$_wait_deadline" ] || return 1
    sleep "$_wait_every"
  done
}
