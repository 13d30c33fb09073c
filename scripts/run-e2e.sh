#!/usr/bin/env bash
# run-e2e.sh: runs the end-to-end suites that tests/e2e_suites.txt names
# for one platform against that platform's program, through a launcher.
#
#   scripts/run-e2e.sh PLATFORM[:CPU] [PROGRAM] [TEST ARGUMENTS...]
#
# PLATFORM is a platform of platforms.txt (linux, win64, win32, dos, arm64,
# arm), whose row says how its program is launched and its name in
# tests/e2e_suites.txt. For a program under qemu, CPU is the one qemu
# emulates (arm1176, cortex-a7, cortex-a53, ...; qemu's own choice without
# one). PROGRAM is the program to test (by default the one of the
# platform's build folder); the DOS run always tests build-dos/, whose
# TALLYMOR.COM and SCREEN.COM its runner takes. Further arguments go to
# the test binary (a later --gtest_filter wins). The test binary is the
# Linux one of the dev preset, built here once for every platform. The
# launcher, written to build-dev/e2e/PLATFORM[-CPU]/ and named by
# TALLYMOOR_COMMAND, starts the program under wine, qemu or DOSBox (the
# Linux program is named itself); for wine, the folder's wine is wine with
# the same settings, for the cases only Windows has
# (scripts/test-windows.sh).
. "$(dirname "$0")/lib.sh"

usage="usage: run-e2e.sh PLATFORM[:CPU] [PROGRAM] [ARGS...], PLATFORM one of:\
 $(platforms | tr '\n' ' ')"
platform=${1:?$usage}
cpu=
if [[ $platform == *:* ]]; then
  cpu=${platform#*:}
  platform=${platform%%:*}
fi
shift
platforms | grep -qx -- "$platform" || fail "no such platform: $platform; $usage"
launch=$(platform_field "$platform" launch)
program=
if [[ $# -gt 0 && $1 != -* ]]; then
  program=$(realpath "$1")
  shift
fi
case $launch in
  wine) name=tallymoor.exe ;;
  dosbox) name=TALLYMOR.COM ;;
  *) name=tallymoor ;;
esac
default=$(build_dir "$(platform_field "$platform" preset)")/$name
program=${program:-$root/$default}
[[ $launch != dosbox || $program == "$root/$default" ]] ||
  fail "the DOS run tests $default only"
[[ -f $program ]] || fail "no program $program"

# One build of the test binary, however many runners start at once.
targets=(tallymoor_tests)
[[ $launch != dosbox ]] || targets+=(tallymoor_dos_runner)
build dev "${targets[@]}"
tests=$root/build-dev/tests/tallymoor_tests

# A launcher is a shell script started with exactly the environment a case
# gives the program; the shell's own PWD is taken out again before the
# program starts, so that the program sees that environment and no more.
launchers=$root/build-dev/e2e/$platform${cpu:+-$cpu}
mkdir -p "$launchers"
quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
write_launcher() {  # NAME COMMAND...: a launcher that runs COMMAND "$@"
  local name=$1 line="exec env -u PWD"
  shift
  for word in "$@"; do line+=" $(quoted "$word")"; done
  printf '#!/bin/sh\n%s "$@"\n' "$line" >"$launchers/$name"
  chmod +x "$launchers/$name"
}
launcher=$launchers/tallymoor
case $launch in
  native)
    launcher=$program ;;
  wine)
    # One persistent wine server for all the runs (scripts/lib.sh).
    wine_start "$platform"
    settings=("TMPDIR=$TMPDIR" "WINEPREFIX=$WINEPREFIX" "WINEDEBUG=$WINEDEBUG"
      "WINEDLLOVERRIDES=$WINEDLLOVERRIDES")
    write_launcher wine "${settings[@]}" "$(command -v wine)"
    write_launcher tallymoor "${settings[@]}" "$(command -v wine)" "$program" ;;
  dosbox)
    write_launcher tallymoor "$root/build-dev/tests/tallymoor_dos_runner" ;;
  qemu-*)
    need "$launch" qemu-user-static || exit 0
    qemu=$(command -v "$launch")
    # The program lies beside its launcher, named from there: a case that
    # runs it as another user copies the launcher's folder to where that
    # user can reach it (tests/run_program.h, ProgramAsNobody).
    # Each is renamed into place, never rewritten under a run still going.
    cp "$program" "$launchers/program.$$"
    mv -f "$launchers/program.$$" "$launchers/program"
    printf '#!/bin/sh\nexec env -u PWD %s %s"${0%%/*}/program" "$@"\n' \
      "$(quoted "$qemu")" "${cpu:+-cpu $(quoted "$cpu") }" \
      >"$launchers/tallymoor.$$"
    chmod +x "$launchers/tallymoor.$$"
    mv -f "$launchers/tallymoor.$$" "$launchers/tallymoor" ;;
  *) fail "platforms.txt: $platform has no known launch: $launch" ;;
esac
echo "$me: $platform${cpu:+ ($cpu)}: $program through $launcher"

export TALLYMOOR_COMMAND=$launcher
filter=$(scripts/e2e-filter.sh "$(platform_field "$platform" e2e)" "$tests")
# Every run of the program in a test is bounded (tests/run_program.h);
# the whole run of the test binary is too, should a test wait elsewhere.
if [[ $launch != dosbox ]]; then
  bounded "$tests" --gtest_filter="$filter" --gtest_brief=1 "$@"
  exit
fi
# A DOSBox start per run: the cases are shared out among a few test
# processes at once.
logs=$(mktemp -d)
at_exit 'rm -rf "$logs"'
shards=4
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    bounded "$tests" --gtest_filter="$filter" --gtest_brief=1 "$@" \
    >"$logs/$i.log" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < shards; i++)); do
  wait "${pids[$i]}" || status=1
  cat "$logs/$i.log"
done
exit "$status"
