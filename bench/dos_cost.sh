#!/usr/bin/env bash
# dos_cost.sh: what a run of TALLYMOR.COM costs under DOSBox, at
# cycles=fixed 3000 (about an 8 MHz PC) and at cycles=max: the typical run
# of bench/run.sh (one report of 20 lines into a 64 KiB TETRIS.SC), one
# run filing 100 such reports into the same file, and a run whose report
# file is missing: the program's start and end alone.
#
#   bench/dos_cost.sh [--rounds N] [--program TALLYMOR.COM]
#
# DOSBox is timed from outside, once with a batch that starts the program
# K times and once with the same batch without those lines; the difference
# over K is the cost of one run as COMMAND.COM starts it, loading the
# program included. The median of the rounds is shown. Needs dosbox and
# the dos preset's toolchain (see docs/dos.md); builds in build-dos/.
. "$(dirname "$0")/../scripts/lib.sh"

rounds=3
program=
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --program) program=$(readlink -f "$2"); shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--program TALLYMOR.COM]" >&2; exit 2 ;;
  esac
done
command -v dosbox >/dev/null || { echo "dos_cost.sh: dosbox is missing" >&2; exit 1; }
if [[ -z "$program" ]]; then
  build dos >/dev/null
  program=$root/build-dos/TALLYMOR.COM
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tallymoor-dos-cost.XXXXXX")
at_exit 'rm -rf "$work"'
bench/make_inputs.sh "$work/in" 1 >/dev/null

# Seconds that DOSBox takes for a batch of the given lines, from its start
# to its end; drive C holds the program, the report files and FBB\TETRIS.SC.
dosbox_seconds() {
  local cycles=$1
  shift
  local drive=$work/c
  rm -rf "$drive" "$work/home"
  mkdir -p "$drive/FBB" "$work/home"
  cp "$program" "$drive/TALLYMOR.COM"
  cp "$work/in/typical/report.txt" "$drive/REPORT.TXT"
  cp "$work/in/typical/reports100.txt" "$drive/R100.TXT"
  cp "$work/in/typical/TETRIS.SC" "$drive/FBB/TETRIS.SC"
  printf '%s\r\n' "@ECHO OFF" "SET FBB=C:\\FBB" "$@" "ECHO done>C:\\DONE.TXT" "EXIT" \
    >"$drive/RUN.BAT"
  sed "s/^cycles=.*/cycles=$cycles/" tests/dos/dosbox.conf >"$work/dosbox.conf"
  local start end
  start=$(date +%s.%N)
  HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    dosbox -conf "$work/dosbox.conf" -noconsole -c "mount c $drive" -c "c:" \
    -c RUN.BAT >/dev/null 2>&1 </dev/null
  end=$(date +%s.%N)
  [[ -f "$drive/DONE.TXT" ]] || { echo "dos_cost.sh: the batch did not end" >&2; exit 1; }
  if [[ "$*" == *REPORT.TXT* || "$*" == *R100.TXT* ]] &&
    (($(stat -c %s "$drive/FBB/TETRIS.SC") <= 65536)); then
    echo "dos_cost.sh: the program filed nothing under DOSBox" >&2
    exit 1
  fi
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# Milliseconds of one run of the command, started `times` times a batch.
run_cost() {
  local cycles=$1 times=$2 command=$3
  local lines=() costs=() _
  for ((n = 0; n < times; n++)); do lines+=("$command"); done
  for ((round = 1; round <= rounds; round++)); do
    local empty full
    empty=$(dosbox_seconds "$cycles")
    full=$(dosbox_seconds "$cycles" "${lines[@]}")
    costs+=("$(awk -v e="$empty" -v f="$full" -v k="$times" \
      'BEGIN { printf "%.1f", (f - e) * 1000 / k }')")
  done
  printf '%s\n' "${costs[@]}" | median
}

# The times per batch keep each batch at a few seconds of DOSBox time.
echo "| DOSBox cycles | No report file (ms) | Typical run (ms) | 100 reports into one file (ms) |"
echo "|---|---|---|---|"
for cycles in "fixed 3000" max; do
  if [[ $cycles == max ]]; then typical_times=400 bulk_times=40; else typical_times=100 bulk_times=4; fi
  missing=$(run_cost "$cycles" "$typical_times" "C:\\TALLYMOR.COM C:\\NONE.TXT")
  typical=$(run_cost "$cycles" "$typical_times" "C:\\TALLYMOR.COM C:\\REPORT.TXT")
  bulk=$(run_cost "$cycles" "$bulk_times" "C:\\TALLYMOR.COM C:\\R100.TXT")
  echo "| $cycles | $missing | $typical | $bulk |"
done
