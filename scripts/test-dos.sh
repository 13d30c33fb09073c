#!/usr/bin/env bash
# Builds TALLYMOR.COM and tests it under DOSBox: the end-to-end suites of
# tests/e2e_suites.txt through the DOS runner (scripts/run-e2e.sh dos), and
# tallymoor_dos_tests: the DOS-only cases and a differential of random
# report files against the Linux program. Without DOSBox it skips, except
# under CI, where that is a failure. Arguments are passed on to the
# end-to-end test binary.
. "$(dirname "$0")/lib.sh"
need dosbox dosbox || exit 0
start=$SECONDS

build dos
echo "TALLYMOR.COM: $(stat -c %s build-dos/TALLYMOR.COM) bytes"

# The DOS-only cases and the differential against the Linux program.
build dev tallymoor_dos_tests tallymoor tallymoor_dos_runner tallymoor_tests

logs=$(mktemp -d)
at_exit 'wait; rm -rf "$logs"'
# The DOS-only cases and the differential (two DOSBox starts at most) run
# beside the end-to-end suites.
# Each DOSBox run is bounded within the tests; the test binary is too.
bounded build-dev/tests/tallymoor_dos_tests --gtest_brief=1 >"$logs/dos.log" 2>&1 &
dos_pid=$!
e2e=0
scripts/run-e2e.sh dos "$@" || e2e=1
dos=0
wait "$dos_pid" || dos=1
cat "$logs/dos.log"
((e2e == 0)) || echo "$me: end-to-end suites FAILED" >&2
((dos == 0)) || echo "$me: tallymoor_dos_tests FAILED" >&2
((e2e == 0 && dos == 0)) || exit 1
echo "$me: all DOS tests passed in $((SECONDS - start)) s"
