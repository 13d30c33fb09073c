#!/usr/bin/env bash
# make_inputs.sh: writes the benchmark's inputs into a directory, the same
# bytes on every run.
#   typical/report.txt  2 KiB with one report of 20 lines for TETRIS.SC
#   typical/TETRIS.SC   an existing score file of 64 KiB
#   typical/reports100.txt  the report of typical/report.txt 100 times
#   bulk-<N>M.txt       N MiB of reports over the 16 score files
#                       GAME00.SC to GAME15.SC, for each N given (default
#                       1 4 16 64); 64 MiB holds about 100,000 reports
#   scale/own.txt       1,000 reports over the 10 score files SCORE0.SC to
#                       SCORE9.SC, named as the files are, in capitals
#   scale/other.txt     the same reports with the names in small letters
#   scale/new.txt       1,000 reports into 1,000 new score files N0000.SC
#                       to N0999.SC
#   scale/scores/       the 10 score files, 4 KiB each
#   scale/fbb-<K>/      an FBB directory: K other files (empty, FBB's own
#                       in kind) beside the 10 score files, K = 10, 1000
#                       and 10000
# Usage: bench/make_inputs.sh DIRECTORY [MIB...]
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 DIRECTORY [MIB...]" >&2
  exit 2
fi
out=$1
shift
sizes=("$@")
((${#sizes[@]})) || sizes=(1 4 16 64)
mkdir -p "$out/typical"

# Lines end in CR LF. Every input is padded with chatter to its exact size.
awk -v target=2048 'BEGIN {
  size = 0
  for (i = 1; i <= 12; i++) emit(sprintf("[%02d:%02d] PA%dABC joined channel %d", 20, i, i % 10, i % 4))
  emit("GO_HIGHSCORE : TETRIS.SC")
  for (i = 1; i <= 18; i++) emit(sprintf("PA%dX%c%c      %6d  level %2d", i % 10, 65 + i, 70 + i, 20000 - i * 731, 20 - i))
  emit("STOP_HIGHSCORE")
  while (size + 40 <= target) emit(sprintf("%-38s", "chatter after the game"))
  emit(pad("bye", target - size - 2))
}
function emit(line) { printf "%s\r\n", line; size += length(line) + 2 }
function pad(text, width) { while (length(text) < width) text = text " "; return text }' \
  >"$out/typical/report.txt"

awk -v target=65536 'BEGIN {
  size = 0
  for (i = 0; ; i++) {
    line = sprintf("PB%dQ%c%c      %6d  level %2d", i % 10, 65 + i % 26, 65 + i % 21, (i * 7919) % 100000, i % 30)
    if (size + length(line) + 2 + 40 > target) break
    emit(line)
  }
  emit(pad("end of old scores", target - size - 2))
}
function emit(line) { printf "%s\r\n", line; size += length(line) + 2 }
function pad(text, width) { while (length(text) < width) text = text " "; return text }' \
  >"$out/typical/TETRIS.SC"

awk '/GO_HIGHSCORE/, /STOP_HIGHSCORE/' "$out/typical/report.txt" >"$out/typical/one-report.txt"
for _ in $(seq 100); do cat "$out/typical/one-report.txt"; done >"$out/typical/reports100.txt"
rm "$out/typical/one-report.txt"

for mib in "${sizes[@]}"; do
  awk -v target=$((mib * 1048576)) 'BEGIN {
    size = 0
    for (r = 0; ; r++) {
      n = 12 + r % 6
      # The next report, chatter line first, is built whole so that it is
      # only written when it fits.
      report = sprintf("Game %07d on channel %d is over, scores follow\r\n", r, r % 8)
      report = report sprintf("GO_HIGHSCORE : GAME%02d.SC  game %07d\r\n", (r * 7) % 16, r)
      for (i = 0; i < n; i++) {
        report = report sprintf("P%c%dCALL%03d   %7d points  level %2d\r\n", 65 + (r + i) % 26, i % 10, (r * 31 + i) % 1000, (r * 7919 + i * 104729) % 1000000, (r + i) % 40)
      }
      report = report "STOP_HIGHSCORE\r\n"
      if (size + length(report) + 2 > target) break
      printf "%s", report
      size += length(report)
    }
    while (target - size > 53) { printf "%-50s\r\n", "chatter"; size += 52 }
    if (target - size >= 2) printf "%s\r\n", pad("", target - size - 2)
  }
  function pad(text, width) { while (length(text) < width) text = text " "; return text }' >"$out/bulk-${mib}M.txt"
done

mkdir -p "$out/scale/scores"
for form in own other; do
  awk -v form=$form 'BEGIN {
    for (r = 0; r < 1000; r++) {
      name = sprintf("SCORE%d.SC", (r * 3) % 10)
      if (form == "other") name = tolower(name)
      printf "GO_HIGHSCORE : %s game %04d\r\n", name, r
      for (i = 0; i < 3; i++) printf "P%c%dCALL   %7d points\r\n", 65 + (r + i) % 26, i, (r * 7919 + i) % 1000000
      printf "STOP_HIGHSCORE\r\n"
    }
  }' >"$out/scale/$form.txt"
done
awk 'BEGIN {
  for (r = 0; r < 1000; r++) {
    printf "GO_HIGHSCORE : N%04d.SC\r\nP%c0CALL   %7d points\r\nSTOP_HIGHSCORE\r\n", r, 65 + r % 26, (r * 7919) % 1000000
  }
}' >"$out/scale/new.txt"
for i in 0 1 2 3 4 5 6 7 8 9; do
  awk -v i=$i 'BEGIN { for (l = 0; l < 128; l++) printf "PC%dOLD    %7d old score %d\r\n", i, l * 37, l % 10 }' \
    >"$out/scale/scores/SCORE$i.SC"
done
for others in 10 1000 10000; do
  dir=$out/scale/fbb-$others
  mkdir -p "$dir"
  cp "$out"/scale/scores/* "$dir"/
  (cd "$dir" && seq -f 'F%07g.DAT' 1 "$others" | xargs touch)
done
