#!/bin/sh
# trim_scores_test.sh PROGRAM: runs examples/fbb-linux/trim-scores again
# and again on a score file while four loops of PROGRAM file 200 reports
# into it, and checks that nothing was lost: the file ends up as a run of
# the old reports it began with, from one of them to the last (only
# those are trimmed away), then every filed report once and whole.
set -u
program=$1
here=$(cd "$(dirname "$0")/.." && pwd)
trim=$here/examples/fbb-linux/trim-scores
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/fbb"
score=$work/fbb/SCORES.SC
report() { printf 'GO_HIGHSCORE : SCORES.SC %s\r\nscore\r\nSTOP_HIGHSCORE\r\n' "$1"; }
# 300 old reports; each trim keeps 250, more than the runs add, so only
# old ones are ever dropped.
i=1
while [ "$i" -le 300 ]; do report "old $i"; i=$((i + 1)); done >"$score"

# A run that finds the score file renamed over under it each of the three
# times it looks it up ends with 2 at 0002:0060, its report not filed: it
# is filed again, as a wrapper's kept report is, up to 10 times in all.
# Any other end but 0 is a failure.
filer() { # loop number: 50 runs, one report each
  j=1
  while [ "$j" -le 50 ]; do
    report "run $1-$j" >"$work/report$1"
    tries=1
    while :; do
      output=$(FBB=$work/fbb "$program" "$work/report$1") && break
      status=$?
      output=$(printf '%s' "$output" | tr -d '\r')
      if [ "$status:$output" != "2:Runtime error 002 at 0002:0060." ] ||
        [ "$tries" -ge 10 ]; then
        echo "run $1-$j ended $status: $output" >>"$work/failed"
        break
      fi
      echo "run $1-$j" >>"$work/again"
      tries=$((tries + 1))
    done
    j=$((j + 1))
  done
  : >"$work/done$1"
}
for loop in 1 2 3 4; do filer "$loop" & done
trims=0
while [ "$(find "$work" -name 'done*' | wc -l)" -lt 4 ]; do
  sh "$trim" "$score" 250 || fail "trim-scores ended $?"
  trims=$((trims + 1))
done
wait
[ -f "$work/failed" ] && fail "$(cat "$work/failed")"

tr -d '\r' <"$score" >"$work/lines"
# Whole reports only: GO, score, STOP, again and again.
awk 'NR % 3 == 1 && !/^GO_HIGHSCORE : SCORES.SC (old|run) / ||
     NR % 3 == 2 && $0 != "score" || NR % 3 == 0 && $0 != "STOP_HIGHSCORE" {
       print "line " NR ": " $0; bad = 1 }
     END { if (NR % 3 != 0) { print "a torn last report"; bad = 1 }; exit bad }' \
  "$work/lines" || fail "the score file holds more than whole reports"
grep '^GO_HIGHSCORE' "$work/lines" | cut -d' ' -f4- >"$work/names"
# The old reports: first, in order, up to the last of them.
grep '^old ' "$work/names" | cut -d' ' -f2 >"$work/old"
first=$(head -n 1 "$work/old")
seq "$first" 300 | cmp -s - "$work/old" || fail "old reports out of order or lost"
head -n "$(wc -l <"$work/old")" "$work/names" | grep -qv '^old ' &&
  fail "an old report after a filed one"
# Every filed report once.
grep '^run ' "$work/names" | sort >"$work/filed"
for loop in 1 2 3 4; do seq 1 50 | sed "s/^/run $loop-/"; done | sort >"$work/want"
cmp -s "$work/want" "$work/filed" ||
  fail "filed reports lost or twice: $(comm -3 "$work/want" "$work/filed" | head -n 5 | tr '\n' ' ')"
[ "$first" -gt 1 ] || fail "trim-scores never trimmed ($trims trims)"
again=0
[ -f "$work/again" ] && again=$(wc -l <"$work/again")
echo "ok: 200 reports filed beside $trims trims, none lost ($again filed again" \
  "after three look-ups found the file renamed over); old reports from $first kept"
