#!/usr/bin/env bash
# Builds TALLYMOR.COM and tests it under DOSBox: the end-to-end suites of
# tests/e2e_suites.txt through the DOS runner (scripts/run-e2e.sh dos), and
# tallymoor_dos_tests: the DOS-only cases and a differential of random
# report files against the Linux program. Without DOSBox it skips, except
# in CI (CI set), where that is a failure. Arguments are passed on to the
# end-to-end test binary.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 6)) && jobs=6

if ! command -v dosbox >/dev/null; then
  if [[ -n "${CI:-}" ]]; then
    echo "test-dos.sh: dosbox is not installed (apt-get install dosbox)" >&2
    exit 1
  fi
  echo "test-dos.sh: SKIPPED: dosbox is not installed, the DOS program is" \
    "not tested (apt-get install dosbox)"
  exit 0
fi
start=$SECONDS

cmake --preset dos >/dev/null
cmake --build --preset dos -j "$jobs"
size=$(stat -c %s build-dos/TALLYMOR.COM)
echo "TALLYMOR.COM: $size bytes"

# The DOS-only cases and the differential against the Linux program.
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target tallymoor_dos_tests tallymoor \
  tallymoor_dos_runner tallymoor_tests

logs=$(mktemp -d)
trap 'wait; rm -rf "$logs"' EXIT
# The DOS-only cases and the differential (two DOSBox starts at most) run
# beside the end-to-end suites.
# Each DOSBox run is bounded within the tests; the test binary is too.
timeout -k 30 "${TALLYMOOR_E2E_TIMEOUT:-1800}" \
  build-dev/tests/tallymoor_dos_tests --gtest_brief=1 >"$logs/dos.log" 2>&1 &
dos_pid=$!
e2e=0
scripts/run-e2e.sh dos "$@" || e2e=1
dos=0
wait "$dos_pid" || dos=1
cat "$logs/dos.log"
((e2e == 0)) || echo "test-dos.sh: end-to-end suites FAILED" >&2
((dos == 0)) || echo "test-dos.sh: tallymoor_dos_tests FAILED" >&2
((e2e == 0 && dos == 0)) || exit 1
echo "test-dos.sh: all DOS tests passed in $((SECONDS - start)) s"
