#!/usr/bin/env bash
# Cross-builds tallymoor.exe and runs the end-to-end tests against it under
# wine, together with the cases only Windows has. Arguments are passed on to
# the test binary; TALLYMOOR_WINDOWS_PROGRAM names another tallymoor.exe to
# test than the one built here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# The program's command is split at blanks by the tests.
for path in "$root" "${TMPDIR:-/tmp}"; do
  if [[ "$path" == *[[:space:]]* ]]; then
    echo "test-windows.sh: this path must not hold blanks: $path" >&2
    exit 1
  fi
done

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# The test binary is the Linux one, built apart from build/ so that this
# script can run beside the default preset.
cmake --preset dev -B build-wintest >/dev/null
cmake --build build-wintest -j "$jobs" --target tallymoor_tests \
  tallymoor_windows_tests

# A prefix of our own, no debug chatter, and no offer to install Mono or
# Gecko, which nothing here needs.
export WINEPREFIX="$root/build-windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export TMPDIR="${TMPDIR:-/tmp}"
# A persistent wine server spares every test its start-up (it fails only
# when one already serves this prefix). The first start sets the prefix up,
# which is slow; do it once, here.
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1

# The platform layer's own tests, an .exe of their own.
wine build-windows/tests/win32/tallymoor_win32_tests.exe --gtest_brief=1 \
  </dev/null

# The program under test: the one built here, or another (such as the one
# in the release zip) that TALLYMOOR_WINDOWS_PROGRAM names.
program=${TALLYMOOR_WINDOWS_PROGRAM:-$root/build-windows/tallymoor.exe}
# The tests start the program with exactly the environment a case gives
# it, so wine's own settings travel in the command. TMPDIR too: wine finds
# its server under it, and a client that looks elsewhere starts its own.
export TALLYMOOR_COMMAND="env TMPDIR=$TMPDIR WINEPREFIX=$WINEPREFIX \
WINEDEBUG=$WINEDEBUG WINEDLLOVERRIDES=$WINEDLLOVERRIDES \
wine $program"
# The shared end-to-end suites, then the Windows-only cases. Further
# arguments go to both test binaries (a later --gtest_filter wins).
filter=$(scripts/e2e-filter.sh windows build-wintest/tests/tallymoor_tests)
build-wintest/tests/tallymoor_tests \
  --gtest_filter="$filter" --gtest_brief=1 "$@"
build-wintest/tests/tallymoor_windows_tests --gtest_brief=1 "$@"
