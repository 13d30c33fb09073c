#!/usr/bin/env bash
# Builds TALLYMOR.COM and tests it under DOSBox: the end-to-end suites of
# tests/e2e_suites.txt through the command seam, and tallymoor_dos_tests:
# the DOS-only cases and a differential of random report files against the
# Linux program. Without DOSBox it skips, except in CI (CI set), where that
# is a failure. Arguments are passed on to the end-to-end test binary.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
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
# The program's command is split at blanks by the tests.
if [[ "$root" == *[[:space:]]* ]]; then
  echo "test-dos.sh: this path must not hold blanks: $root" >&2
  exit 1
fi

cmake --preset dos >/dev/null
cmake --build --preset dos -j "$jobs"
size=$(stat -c %s build-dos/TALLYMOR.COM)
echo "TALLYMOR.COM: $size bytes"

# The Linux test binaries and program, apart from build/ so that this
# script can run beside the default preset.
cmake --preset default -B build-dostest >/dev/null
cmake --build build-dostest -j "$jobs" --target tallymoor_tests tallymoor \
  tallymoor_dos_runner tallymoor_dos_tests

logs=$(mktemp -d)
trap 'wait; rm -rf "$logs"' EXIT
# The DOS-only cases and the differential (two DOSBox starts at most) run
# beside the end-to-end suites.
build-dostest/tests/tallymoor_dos_tests --gtest_brief=1 >"$logs/dos.log" 2>&1 &
dos_pid=$!

# End-to-end suites: a DOSBox start per run, so the cases are shared out
# among a few test processes at once.
export TALLYMOOR_COMMAND="$root/build-dostest/tests/tallymoor_dos_runner"
filter=$(scripts/e2e-filter.sh dos build-dostest/tests/tallymoor_tests)
shards=4
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    build-dostest/tests/tallymoor_tests --gtest_filter="$filter" \
    --gtest_brief=1 "$@" >"$logs/$i.log" 2>&1 &
  pids+=($!)
done
e2e=0
for ((i = 0; i < shards; i++)); do
  wait "${pids[$i]}" || e2e=1
  cat "$logs/$i.log"
done
dos=0
wait "$dos_pid" || dos=1
cat "$logs/dos.log"
((e2e == 0)) || echo "test-dos.sh: end-to-end suites FAILED" >&2
((dos == 0)) || echo "test-dos.sh: tallymoor_dos_tests FAILED" >&2
((e2e == 0 && dos == 0)) || exit 1
echo "test-dos.sh: all DOS tests passed in $((SECONDS - start)) s"
