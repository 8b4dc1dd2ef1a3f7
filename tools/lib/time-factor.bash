#!/usr/bin/env bash
# shellcheck shell=bash
# The time factor of a test run: every bound of the run (each CTest test's
# TIMEOUT, each wait inside the tests) is multiplied by it. The bounds were
# set for an 8-core machine that runs the 32-bit programs under qemu-i386
# with nothing else to do: there the factor is 1, and it grows with how much
# of the machine other work takes. A factor given in ARCADE_TEST_TIME_FACTOR
# is taken as it is, once checked; an empty one counts as none given, so
# ARCADE_TEST_TIME_FACTOR='' asks for a measured factor as unset does.
#
# Sourced (tools/test): time_factor_choose sets time_factor and
# time_factor_why, or prints why the given factor is refused to standard
# error and returns 2.
# Run: prints "time factor F (WHY)" and exits 0, or the refusal and 2.
#   tools/lib/time-factor.bash [--proc DIR] [--cpus N]
# --proc reads DIR/stat and DIR/loadavg instead of /proc's, --cpus counts N
# cores instead of the machine's.

time_factor=""      # the factor chosen, a decimal number such as 1 or 2.5
time_factor_why=""  # how it was chosen, for the run's first line
time_factor_caller="${time_factor_caller:-time-factor}"  # names the command in a refusal

# The largest factor: beyond it a bound is no longer a net for a hang. A
# given one above it is refused; a measured one above it is taken as it.
time_factor_max=1000

# True when $1 is a decimal number from 1 to time_factor_max.
time_factor_valid() {
  [[ "$1" =~ ^([0-9]+)(\.[0-9]+)?$ ]] || return 1
  local whole="${BASH_REMATCH[1]}" fraction="${BASH_REMATCH[2]#.}"
  whole="${whole#"${whole%%[!0]*}"}"  # no leading zeros: bash would read octal
  [ "${#whole}" -le 4 ] || return 1
  whole=$((10#${whole:-0}))
  [ "$whole" -ge 1 ] || return 1
  [ "$whole" -lt "$time_factor_max" ] || { [ "$whole" -eq "$time_factor_max" ] && [[ "${fraction:-0}" =~ ^0+$ ]]; }
}

# Prints seconds $1 times factor $2 (one time_factor_valid takes), rounded
# up to a whole second.
time_factor_scale() {
  local seconds="$1" factor="$2" whole fraction="" rest
  whole="${factor%%.*}"
  if [[ "$factor" == *.* ]]; then fraction="${factor#*.}"; fi
  # In millionths; a digit past them that is not 0 rounds up.
  rest="${fraction:6}"
  fraction="${fraction:0:6}000000"
  local millionths=$((10#$whole * 1000000 + 10#${fraction:0:6}))
  if [[ "$rest" =~ [1-9] ]]; then millionths=$((millionths + 1)); fi
  echo $(((seconds * millionths + 999999) / 1000000))
}

# Measures the factor from the machine's load over about a second: the
# runnable tasks (procs_running of DIR/stat), read ten times 0.1 s apart,
# their median, and the 1-minute load average; the other work is the larger
# of the two less this script's own task (running while it reads). factor =
# 1 + others / cores, at least 1, rounded up to a tenth, at most
# time_factor_max. $1: the folder of stat and loadavg (/proc), $2: the cores
# (the machine's).
time_factor_measure() {
  local proc="${1:-/proc}" cpus="${2:-}" key value i load whole part
  local -a samples=() sorted=()
  if [ -z "$cpus" ]; then cpus="$(nproc)"; fi
  if ! [[ "$cpus" =~ ^[0-9]+$ ]] || [ "$cpus" -lt 1 ]; then cpus=1; fi
  for ((i = 0; i < 10; i++)); do
    if [ "$i" -gt 0 ]; then sleep 0.1; fi
    while read -r key value _; do
      if [ "$key" = procs_running ]; then
        samples+=("$value")
        break
      fi
    done <"$proc/stat"
  done
  local median=1
  if [ "${#samples[@]}" -gt 0 ]; then
    mapfile -t sorted < <(printf '%s\n' "${samples[@]}" | sort -n)
    median="${sorted[$((${#sorted[@]} / 2))]}"
  fi
  read -r load _ <"$proc/loadavg" || load=0
  # The load in hundredths ("12.3" is 1230).
  whole="${load%%.*}"
  part="${load#"$whole"}"
  part="${part#.}00"
  local load100=$((10#${whole:-0} * 100 + 10#${part:0:2}))
  local busiest=$((median * 100 > load100 ? median * 100 : load100))
  local others100=$((busiest - 100 > 0 ? busiest - 100 : 0))
  # Tenths of the factor: 10 + ceil(10 * others / cores).
  local tenths=$((10 + (others100 + cpus * 10 - 1) / (cpus * 10))) capped=""
  if [ "$tenths" -gt $((time_factor_max * 10)) ]; then
    tenths=$((time_factor_max * 10))
    capped=", at most $time_factor_max"
  fi
  if [ $((tenths % 10)) -eq 0 ]; then
    time_factor="$((tenths / 10))"
  else
    time_factor="$((tenths / 10)).$((tenths % 10))"
  fi
  local others
  printf -v others '%d.%02d' $((others100 / 100)) $((others100 % 100))
  time_factor_why="measured: other work ${others} on ${cpus} cores, the larger of ${median} runnable tasks (the median of ${#samples[@]} looks over a second) and the 1-minute load ${load}, less this run's 1${capped}; ARCADE_TEST_TIME_FACTOR=F chooses it"
}

# Chooses the run's factor: ARCADE_TEST_TIME_FACTOR when it is given and
# valid, a refusal (status 2) when it is given and not, else a measure (set
# but empty, it is none given). $1, $2 as for time_factor_measure.
time_factor_choose() {
  if [ -n "${ARCADE_TEST_TIME_FACTOR:-}" ]; then
    if ! time_factor_valid "$ARCADE_TEST_TIME_FACTOR"; then
      echo "$time_factor_caller: ARCADE_TEST_TIME_FACTOR='$ARCADE_TEST_TIME_FACTOR' is not a time factor: give a decimal number from 1 to $time_factor_max (such as 2.5), or leave it unset for one measured from the machine's load" >&2
      return 2
    fi
    time_factor="$ARCADE_TEST_TIME_FACTOR"
    time_factor_why="given in ARCADE_TEST_TIME_FACTOR"
    return 0
  fi
  time_factor_measure "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  proc=/proc
  cpus=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --proc) proc="$2"; shift 2 ;;
      --cpus) cpus="$2"; shift 2 ;;
      *) echo "usage: $0 [--proc DIR] [--cpus N]" >&2; exit 2 ;;
    esac
  done
  time_factor_choose "$proc" "$cpus" || exit 2
  echo "time factor $time_factor ($time_factor_why)"
fi
