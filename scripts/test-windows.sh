#!/usr/bin/env bash
# Cross-builds tallymoor.exe for 64-bit and for 32-bit Windows and tests
# each under wine (the 32-bit one under 32-bit wine, in a 32-bit prefix):
# its imports against Windows XP SP3's (scripts/check-imports.sh), the
# platform layer's own tests, the shared end-to-end suites
# (scripts/run-e2e.sh win64 or win32) and the cases only Windows has.
#
#   scripts/test-windows.sh [win64|win32] [TEST ARGUMENTS...]
#
# Without win64 or win32 both programs are tested. Further arguments go to
# the test binaries; TALLYMOOR_WINDOWS_PROGRAM names another tallymoor.exe
# to test than the one built here (with win64 or win32 named), and
# TALLYMOOR_WINDOWS_UNSTRIPPED the unstripped build of its code; the
# platform layer's tests, which test the build here, are then left out.
. "$(dirname "$0")/lib.sh"

variants=(win64 win32)
if [[ ${1:-} == win64 || ${1:-} == win32 ]]; then
  variants=("$1")
  shift
elif [[ -n ${TALLYMOOR_WINDOWS_PROGRAM:-} ]]; then
  fail "say win64 or win32 for $TALLYMOOR_WINDOWS_PROGRAM"
fi

build dev tallymoor_windows_tests tallymoor_tests
for variant in "${variants[@]}"; do
  preset=$(platform_field "$variant" preset)
  # The build here: the program, or the code of another one's.
  [[ -n ${TALLYMOOR_WINDOWS_UNSTRIPPED:-} ]] || build "$preset"
  # One persistent wine server for every run of this variant.
  wine_start "$variant"
  # The platform layer's own tests, an .exe of their own built here, when
  # the program is this build's too.
  if [[ -z ${TALLYMOOR_WINDOWS_PROGRAM:-} ]]; then
    echo "$me: $variant: the platform layer's tests"
    bounded wine "build-$preset/tests/win32_layer/tallymoor_win32_tests.exe" \
      --gtest_brief=1 </dev/null
  fi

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
  scripts/run-e2e.sh "$variant" "$program" "$@"
  # The Windows-only cases, through the launchers run-e2e.sh wrote.
  echo "$me: $variant: the cases only Windows has"
  launchers=$root/build-dev/e2e/$variant
  TALLYMOOR_COMMAND=$launchers/tallymoor TALLYMOOR_WINE=$launchers/wine \
    TALLYMOOR_WINDOWS_EXE=$(realpath "$program") \
    bounded build-dev/tests/tallymoor_windows_tests --gtest_brief=1 "$@"
  wine_stop
done
