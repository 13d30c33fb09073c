#!/usr/bin/env bash
# Cross-builds tallymoor.exe and tests it under wine: the platform layer's
# own tests, the shared end-to-end suites (scripts/run-e2e.sh windows) and
# the cases only Windows has. Arguments are passed on to the test binaries;
# TALLYMOOR_WINDOWS_PROGRAM names another tallymoor.exe to test than the
# one built here.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target tallymoor_windows_tests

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
scripts/run-e2e.sh windows "$program" "$@"
# The Windows-only cases, through the launchers run-e2e.sh wrote.
TALLYMOOR_COMMAND=$root/build-dev/e2e/windows/tallymoor \
  TALLYMOOR_WINE=$root/build-dev/e2e/windows/wine \
  TALLYMOOR_WINDOWS_EXE=$(realpath "$program") \
  build-dev/tests/tallymoor_windows_tests --gtest_brief=1 "$@"
