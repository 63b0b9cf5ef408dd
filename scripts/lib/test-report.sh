# The test command's account of itself: the time of each suite, and every
# skipped case with its reason, each marked expected or not; under CI
# (CI=true) a skip that is not expected fails the run. Sourced by
# scripts/test.sh, whose EXIT trap calls report_finish.
#
# A skip is a QTest case's "SKIP   : Class::case(row) reason" line or an
# end-to-end script's "SKIP: reason" line in ctest's log, or a test ctest
# reports as not run for a skip, or a whole part that the script itself
# leaves out (report_skip).

REPORT_SPANS=()    # the names of the timed spans, in the order begun
declare -A REPORT_START REPORT_SECONDS REPORT_NOTE
REPORT_SKIPS=()    # "suite<TAB>test<TAB>case<TAB>reason"
REPORT_EXPECTED=() # "test glob<TAB>case glob<TAB>why it is expected"
# The clock in microseconds, digits only: $EPOCHREALTIME holds the locale's
# decimal separator, a comma under ru_RU.UTF-8.
REPORT_BEGUN=${EPOCHREALTIME//[!0-9]/}

# report_expect TEST_GLOB CASE_GLOB WHY: a skip that is expected on this
# machine kind, and why.
report_expect() {
  REPORT_EXPECTED+=("$1"$'\t'"$2"$'\t'"$3")
}

# report_begin NAME ... report_end NAME [END]: the time between them is
# NAME's; END, in microseconds since the epoch, when NAME ended before it is
# reported. Spans may overlap.
report_begin() {
  REPORT_SPANS+=("$1")
  REPORT_START[$1]=${EPOCHREALTIME//[!0-9]/}
}

report_end() {
  local end=${2:-${EPOCHREALTIME//[!0-9]/}}
  REPORT_SECONDS[$1]=$(((end - ${REPORT_START[$1]}) / 1000000))
}

# report_note NAME TEXT: printed after NAME's time (why it failed, say).
report_note() {
  REPORT_NOTE[$1]=$2
}

# report_skip SUITE TEST CASE REASON: a skip the script itself makes (CASE -
# for none).
report_skip() {
  REPORT_SKIPS+=("$1"$'\t'"$2"$'\t'"$3"$'\t'"$4")
}

# report_ctest_skips SUITE BUILD_DIR CTEST_OUTPUT: the skips of the ctest
# run whose console output is in the file CTEST_OUTPUT, from its log.
report_ctest_skips() {
  local suite=$1 log=$2/Testing/Temporary/LastTest.log line
  [ -f "$log" ] || return 0
  while IFS= read -r line; do
    REPORT_SKIPS+=("$suite"$'\t'"$line")
  done < <(awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); test = $0; next }
    /^SKIP   : / {
      line = substr($0, 10)
      # The case ends at the first ")" followed by a blank: Class::case(row).
      end = index(line, ") ")
      if (end == 0) { print test "\t" line "\t"; seen[test] = 1; next }
      print test "\t" substr(line, 1, end) "\t" substr(line, end + 2)
      seen[test] = 1
      next
    }
    /^SKIP: / { print test "\t-\t" substr($0, 7); seen[test] = 1; next }
    # ctest'"'"'s own list of the tests it reports skipped.
    FILENAME != ARGV[1] && /^[ \t]+[0-9]+ - .* \(Skipped\)$/ {
      name = $0
      sub(/^[ \t]+[0-9]+ - /, "", name)
      sub(/ \(Skipped\)$/, "", name)
      if (!(name in seen)) print name "\t-\tno reason printed"
    }
  ' "$log" "$3")
}

# Whether a skip ("suite<TAB>test<TAB>case<TAB>reason") is expected; prints why.
_report_expected() {
  local test case pattern testGlob caseGlob why
  IFS=$'\t' read -r _ test case _ <<<"$1"
  for pattern in "${REPORT_EXPECTED[@]}"; do
    IFS=$'\t' read -r testGlob caseGlob why <<<"$pattern"
    # shellcheck disable=SC2053
    if [[ $test == $testGlob && $case == $caseGlob ]]; then
      echo "$why"
      return 0
    fi
  done
  return 1
}

_report_time() {
  printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
}

# The report, at the end, whatever the outcome; under CI an unexpected skip
# turns a passing run into a failing one.
# report_finish [STATUS]: STATUS is the command's, by default the last one's.
report_finish() {
  local status=${1:-$?} entry name suite test case reason why unexpected=0
  echo
  echo "Time of each suite:"
  for name in "${REPORT_SPANS[@]}"; do
    if [ -n "${REPORT_SECONDS[$name]:-}" ]; then
      printf '  %-46s %s%s\n' "$name" "$(_report_time "${REPORT_SECONDS[$name]}")" \
        "${REPORT_NOTE[$name]:+ (${REPORT_NOTE[$name]})}"
    else
      printf '  %-46s %s (not finished%s)\n' "$name" \
        "$(_report_time $(((${EPOCHREALTIME//[!0-9]/} - ${REPORT_START[$name]}) / 1000000)))" \
        "${REPORT_NOTE[$name]:+: ${REPORT_NOTE[$name]}}"
    fi
  done
  printf '  %-46s %s\n' "the whole command" "$(_report_time $(((${EPOCHREALTIME//[!0-9]/} - REPORT_BEGUN) / 1000000)))"

  if [ ${#REPORT_SKIPS[@]} -eq 0 ]; then
    echo "Skipped: nothing"
  else
    echo "Skipped (${#REPORT_SKIPS[@]}):"
    for entry in "${REPORT_SKIPS[@]}"; do
      IFS=$'\t' read -r suite test case reason <<<"$entry"
      [ "$case" != - ] || case=
      if why=$(_report_expected "$entry"); then
        echo "  $suite: $test${case:+ $case}: $reason [expected here: $why]"
      else
        echo "  $suite: $test${case:+ $case}: $reason [NOT EXPECTED]"
        unexpected=$((unexpected + 1))
      fi
    done
  fi
  if [ "$status" -eq 0 ] && [ "$unexpected" -gt 0 ] && [ "${CI:-}" = true ]; then
    echo "CI: $unexpected skip(s) not expected on this machine: what the README says is tested must run"
    status=1
  fi
  exit "$status"
}
