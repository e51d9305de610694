#!/usr/bin/env bash
# The print soak at length: the suite's soak test (tests/print_soak) with
# thousands of jobs instead of a few hundred; spoolers killed at random and
# the daemon killed every 1000 jobs, faults from a scripted LPD server, a
# real lprng server on two of the four ports. Prints the tally: every job
# delivered once or reported failed to its sender.
# Usage: bench/print/soak.sh [build-dir] [jobs] (defaults: build, 3000).
# Needs root and lprng. Its scratch files live in a temporary directory
# removed on every way out.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
jobs=${2:-3000}
test=$build/tests/print_soak_test
[ -x "$test" ] || { echo "no $test: build the print_soak_test target first" >&2; exit 2; }
work=$(mktemp -d /tmp/printsoak-XXXXXX)
pid=""
cleanup() {
  set +e  # every step is tried, whatever the one before gave
  # The test's own fixture stops its daemon and LPD server; a test killed
  # here leaves them, so its whole process group goes.
  if [ -n "$pid" ]; then
    kill -KILL -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # and its scratch directory, which it names when it starts
    scratch=$(sed -n 's/^soak: scratch directory //p' "$work/out" 2>/dev/null | head -1)
    case "$scratch" in
    /tmp/ovtest-*)
      # the LPD server and the daemon run in process groups of their own
      "$top/peers/lpdserver/lpdserver.sh" stop "$scratch/lpd" 2>/dev/null || true
      [ -f "$scratch/jobrelayd.pid" ] && kill -KILL "$(cat "$scratch/jobrelayd.pid")" 2>/dev/null
      rm -rf "$scratch"
      ;;
    esac
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
ORVANE_SOAK_JOBS=$jobs setsid "$test" --gtest_brief=1 > "$work/out" 2>&1 &
pid=$!
status=0
wait "$pid" || status=$?
pid=""
grep -E '^soak: [0-9f]|Failure|FAILED' "$work/out" | sed -n 1,40p
exit $status
