#!/usr/bin/env bash
# run-e2e.sh: runs the end-to-end suites that tests/e2e_suites.txt names
# for one platform against that platform's program, through a launcher.
#
#   scripts/run-e2e.sh PLATFORM[:VARIANT] [PROGRAM] [TEST ARGUMENTS...]
#
# PLATFORM is linux, windows, dos, arm64 or arm (the 32-bit ARM program).
# For arm and arm64 the variant is the CPU qemu emulates (arm1176,
# cortex-a7, cortex-a53, ...; qemu's own choice without one); for windows
# it is win64 (the default) or win32, the wine the program runs under.
# PROGRAM is the program to test (by default the one of the platform's
# build folder: build-windows32/ for win32); the DOS run
# always tests build-dos/, whose TALLYMOR.COM and SCREEN.COM its runner
# takes. Further arguments go to the test binary (a later --gtest_filter
# wins). The test binary is the Linux one of the dev preset, built here
# once for every platform. The launcher, written to build-dev/e2e/PLATFORM/
# and named by TALLYMOOR_COMMAND, starts the program under wine, qemu or
# DOSBox (the Linux program is named itself); for windows, build-dev/e2e/windows/wine is wine with the same
# settings, for the cases only Windows has (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

usage="usage: run-e2e.sh linux|windows[:win32]|dos|arm64[:CPU]|arm[:CPU] \
[PROGRAM] [ARGS...]"
platform=${1:?$usage}
variant=
if [[ $platform == *:* ]]; then
  variant=${platform#*:}
  platform=${platform%%:*}
fi
shift
program=
if [[ $# -gt 0 && $1 != -* ]]; then
  program=$(realpath "$1")
  shift
fi
case "$platform" in
  linux) default=build-dev/tallymoor ;;
  windows)
    variant=${variant:-win64}
    case "$variant" in
      win64) default=build-windows/tallymoor.exe ;;
      win32) default=build-windows32/tallymoor.exe ;;
      *) echo "run-e2e.sh: windows is win64 or win32, not $variant" >&2
         exit 1 ;;
    esac ;;
  dos) default=build-dos/TALLYMOR.COM ;;
  arm64 | arm) default=build-$platform/tallymoor ;;
  *) echo "run-e2e.sh: no such platform: $platform" >&2; echo "$usage" >&2
     exit 1 ;;
esac
program=${program:-$root/$default}
if [[ $platform == dos && $program != "$root/$default" ]]; then
  echo "run-e2e.sh: the DOS run tests $default only" >&2
  exit 1
fi
[[ -f $program ]] || { echo "run-e2e.sh: no program $program" >&2; exit 1; }

# One build of the test binary, however many runners start at once.
targets=(tallymoor_tests)
[[ $platform != dos ]] || targets+=(tallymoor_dos_runner)
mkdir -p build-dev
(
  flock 9
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j "$jobs" --target "${targets[@]}"
) 9>build-dev/run-e2e.lock
tests=$root/build-dev/tests/tallymoor_tests

# A launcher is a shell script started with exactly the environment a case
# gives the program; the shell's own PWD is taken out again before the
# program starts, so that the program sees that environment and no more.
launchers=$root/build-dev/e2e/$platform${variant:+-$variant}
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
case "$platform" in
  linux)
    launcher=$program ;;
  windows)
    # A prefix of our own, no debug chatter, and no offer to install Mono
    # or Gecko, which nothing here needs. TMPDIR too: wine finds its server
    # under it, and a client that looks elsewhere starts its own.
    export WINEPREFIX=${WINEPREFIX:-$root/${default%/*}/wineprefix}
    # A new prefix is made for the variant's Windows: 32-bit for win32.
    export WINEARCH=${WINEARCH:-$variant}
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
    export TMPDIR=${TMPDIR:-/tmp}
    # A persistent wine server spares every test its start-up; when the
    # caller has not started one, start it here, set the prefix up (slow
    # the first time) and end it again at the end.
    if wineserver -p 2>/dev/null; then
      trap 'wineserver -k 2>/dev/null || true' EXIT
      timeout -k 30 600 wine wineboot --init </dev/null >/dev/null 2>&1
    fi
    settings=("TMPDIR=$TMPDIR" "WINEPREFIX=$WINEPREFIX" "WINEDEBUG=$WINEDEBUG"
      "WINEDLLOVERRIDES=$WINEDLLOVERRIDES")
    write_launcher wine "${settings[@]}" "$(command -v wine)"
    write_launcher tallymoor "${settings[@]}" "$(command -v wine)" "$program" ;;
  dos)
    write_launcher tallymoor "$root/build-dev/tests/tallymoor_dos_runner" ;;
  arm64 | arm)
    declare -A emulator=([arm64]=qemu-aarch64-static [arm]=qemu-arm-static)
    qemu=$(command -v "${emulator[$platform]}") || {
      echo "run-e2e.sh: ${emulator[$platform]} is missing (qemu-user-static)" >&2
      exit 1
    }
    # The program lies beside its launcher, named from there: a case that
    # runs it as another user copies the launcher's folder to where that
    # user can reach it (tests/run_program.h, ProgramAsNobody).
    # Each is renamed into place, never rewritten under a run still going.
    cp "$program" "$launchers/program.$$"
    mv -f "$launchers/program.$$" "$launchers/program"
    printf '#!/bin/sh\nexec env -u PWD %s %s"${0%%/*}/program" "$@"\n' \
      "$(quoted "$qemu")" "${variant:+-cpu $(quoted "$variant") }" \
      >"$launchers/tallymoor.$$"
    chmod +x "$launchers/tallymoor.$$"
    mv -f "$launchers/tallymoor.$$" "$launchers/tallymoor" ;;
esac
echo "run-e2e.sh: $platform${variant:+ ($variant)}: $program through $launcher"

export TALLYMOOR_COMMAND=$launcher
filter=$(scripts/e2e-filter.sh "$platform" "$tests")
# Every run of the program in a test is bounded (tests/run_program.h);
# the whole run of the test binary is too, should a test wait elsewhere.
limit=(timeout -k 30 "${TALLYMOOR_E2E_TIMEOUT:-1800}")
if [[ $platform != dos ]]; then
  "${limit[@]}" "$tests" --gtest_filter="$filter" --gtest_brief=1 "$@"
  exit
fi
# A DOSBox start per run: the cases are shared out among a few test
# processes at once.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
shards=4
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    "${limit[@]}" "$tests" --gtest_filter="$filter" --gtest_brief=1 "$@" \
    >"$logs/$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((i = 0; i < shards; i++)); do
  wait "${pids[$i]}" || failed=1
  cat "$logs/$i.log"
done
exit "$failed"
