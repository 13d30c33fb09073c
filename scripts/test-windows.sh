#!/usr/bin/env bash
# Cross-builds tallymoor.exe for 64-bit and for 32-bit Windows and tests
# each under wine (the 32-bit one under 32-bit wine, in a 32-bit prefix):
# its imports against Windows XP SP3's (scripts/check-imports.sh), the
# platform layer's own tests, the shared end-to-end suites
# (scripts/run-e2e.sh windows) and the cases only Windows has.
#
#   scripts/test-windows.sh [win64|win32] [TEST ARGUMENTS...]
#
# Without win64 or win32 both programs are tested. Further arguments go to
# the test binaries; TALLYMOOR_WINDOWS_PROGRAM names another tallymoor.exe
# to test than the one built here (with win64 or win32 named), and
# TALLYMOOR_WINDOWS_UNSTRIPPED the unstripped build of its code.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

variants=(win64 win32)
if [[ ${1:-} == win64 || ${1:-} == win32 ]]; then
  variants=("$1")
  shift
elif [[ -n ${TALLYMOOR_WINDOWS_PROGRAM:-} ]]; then
  echo "test-windows.sh: say win64 or win32 for $TALLYMOOR_WINDOWS_PROGRAM" >&2
  exit 1
fi

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target tallymoor_windows_tests

# No debug chatter, and no offer to install Mono or Gecko, which nothing
# here needs.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export TMPDIR="${TMPDIR:-/tmp}"
# Each run under wine is bounded, so that a hang fails instead of waiting
# for ever.
limit=(timeout -k 30 "${TALLYMOOR_E2E_TIMEOUT:-1800}")

for variant in "${variants[@]}"; do
  preset=windows
  [[ $variant == win64 ]] || preset=windows32
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"

  # A prefix of our own for each, the 32-bit one a 32-bit Windows. A
  # persistent wine server spares every test its start-up (it fails only
  # when one already serves this prefix). The first start sets the prefix
  # up, which is slow; do it once, here.
  export WINEPREFIX="$root/build-$preset/wineprefix" WINEARCH=$variant
  wineserver -p 2>/dev/null || true
  trap 'wineserver -k 2>/dev/null || true' EXIT
  timeout -k 30 600 wine wineboot --init </dev/null >/dev/null 2>&1

  # The platform layer's own tests, an .exe of their own.
  echo "test-windows.sh: $variant: the platform layer's tests"
  "${limit[@]}" wine "build-$preset/tests/win32_layer/tallymoor_win32_tests.exe" --gtest_brief=1 \
    </dev/null

  # The program under test: the one built here, or another (such as the one
  # in the release zip) that TALLYMOOR_WINDOWS_PROGRAM names.
  program=${TALLYMOOR_WINDOWS_PROGRAM:-$root/build-$preset/tallymoor.exe}
  # It must start on Windows XP and the CPUs the README names. A stripped
  # program's instructions are read from the unstripped build of the same
  # code (TALLYMOOR_WINDOWS_UNSTRIPPED, else the one built here).
  unstripped=${TALLYMOOR_WINDOWS_UNSTRIPPED:-$root/build-$preset/tallymoor.exe}
  if [[ $program -ef $unstripped ]]; then
    scripts/check-imports.sh "$program"
  else
    scripts/check-imports.sh "$program=$unstripped"
  fi
  scripts/run-e2e.sh "windows:$variant" "$program" "$@"
  # The Windows-only cases, through the launchers run-e2e.sh wrote.
  echo "test-windows.sh: $variant: the cases only Windows has"
  launchers=$root/build-dev/e2e/windows-$variant
  TALLYMOOR_COMMAND=$launchers/tallymoor TALLYMOOR_WINE=$launchers/wine \
    TALLYMOOR_WINDOWS_EXE=$(realpath "$program") \
    "${limit[@]}" build-dev/tests/tallymoor_windows_tests --gtest_brief=1 "$@"
  wineserver -k 2>/dev/null || true
  trap - EXIT
done
