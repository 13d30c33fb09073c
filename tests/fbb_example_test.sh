#!/bin/sh
# fbb_example_test.sh PROGRAM: the example game of examples/fbb-linux and
# its file-kept, under sh with PROGRAM as the program. Hostile player text
# reaches hiscore as FBB passes it on (the words after the four numbers)
# and must run nothing and be filed as data or refused; a report file with
# hostile text is filed as data. file-kept shows each kept report whole,
# removes one already filed, holds back a torn one unless --torn, and
# files the others oldest first.
set -u
program=$1
. "$(dirname "$0")/fbb_example_copy.sh"
ran=$work/ran
filed_text() { cat "$work/scores/HISCORE" 2>/dev/null | tr -d '\r' | grep -v -e GO_ -e STOP_; }

# Each case: what the player typed (a printf format, %s the path a command
# in it would create), what hiscore must say first. The words reach it
# split at blanks, as FBB's command line splits them.
long=$(printf '%0300d' 7)
while IFS='#' read -r why typed said; do
  rm -f "$ran" "$work/scores/HISCORE"
  words=$(printf "$typed" "$ran")
  answer=$(sh "$work/bin/hiscore" 'PA3ABC' 1 0 5 $words 2>&1 | head -n 1)
  what_ran=nothing
  [ -e "$ran" ] && what_ran="a command"
  filed=$(filed_text)
  echo "table: $why | ran: $what_ran | filed: ${filed:-nothing} | said: $answer"
  [ "$what_ran" = nothing ] || fail "$why: the player's text ran a command"
  case $answer in
    "$said"*) ;;
    *) fail "$why: hiscore said: $answer" ;;
  esac
done <<EOF
\$(...)#12 \$(touch %s)#Not a score
backquotes#12 \`touch %s\`#Not a score
a semicolon#12;touch %s#Not a score
a newline#12\ntouch %s#Not a score
a pipe and a redirect#12|touch>%s#Not a score
a long line#$long#Not a score: at most 9 digits
bytes above 127#12\351\377#Not a score
a plain score#4711#Filed: PA3ABC 4711.
EOF

# A hostile callsign keeps only what a callsign holds.
rm -f "$work/scores/HISCORE"
sh "$work/bin/hiscore" "PA3ABC\$(touch $ran)" 1 0 5 42 >/dev/null 2>&1
[ -e "$ran" ] && fail "a hostile callsign ran a command"
case $(filed_text) in
  "PA3ABCtou         42") echo "ok: a hostile callsign filed as PA3ABCtou" ;;
  *) fail "a hostile callsign filed as: $(filed_text)" ;;
esac

# A report file whose lines and name hold shell text is filed byte for
# byte, its name never read as a command (which, run from $work, would
# create $ran).
rm -f "$work/scores/HISCORE"
report="$work/reports/report.\$(touch ran)\`touch ran\`"
printf 'GO_HIGHSCORE : HISCORE\r\n$(touch %s) `touch %s`; \351\r\nSTOP_HIGHSCORE\r\n' "$ran" "$ran" >"$report"
cp "$report" "$work/expected"
(cd "$work" && sh bin/file-scores "$report") >"$work/said" 2>&1 || fail "the hostile report was not filed: $(cat "$work/said") $(tail -n 1 "$work/log")"
[ -e "$ran" ] && fail "a hostile report ran a command"
cmp -s "$work/scores/HISCORE" "$work/expected" || fail "the hostile report was filed otherwise"
[ -e "$report" ] && fail "the hostile report was kept"
echo "ok: a report with shell text in its lines and name filed as data"

# file-kept: the score file holds one filed report; the kept ones are that
# report again, a torn one, one with a Runtime error line, an empty one and
# two whole ones, kept in the other order than their names sort.
rm -f "$work/scores/HISCORE" "$work/reports"/*
sh "$work/bin/hiscore" PA3ABC 1 0 5 4711 >/dev/null
go() { printf 'Hiscore report\r\nGO_HIGHSCORE : HISCORE   2027-01-04T10:00:0%sZ 10%s\r\n' "$1" "$1"; }
{ printf 'Hiscore report\r\n'; cat "$work/scores/HISCORE"; } >"$work/reports/report.again"
{ go 1; printf 'PE1XYZ-0          55\r\n'; } >"$work/reports/report.torn"
{ go 2; printf 'G4KLM-0           66\r\nRuntime error 201 at 0000:0042.\r\nSTOP_HIGHSCORE\r\n'; } >"$work/reports/report.crash"
: >"$work/reports/report.empty"
{ go 3; printf 'K1ABC-0           77\r\nSTOP_HIGHSCORE\r\n'; } >"$work/reports/report.aaaaaa"
{ go 4; printf 'N0CAL-0           88\r\nSTOP_HIGHSCORE\r\n'; } >"$work/reports/report.zzzzzz"
touch -d '2027-01-04 10:00:01' "$work/reports/report.zzzzzz"
touch -d '2027-01-04 10:00:02' "$work/reports/report.aaaaaa"
before=$(cat "$work/scores/HISCORE")
shown=$(sh "$work/bin/file-kept" </dev/null)
[ "$(cat "$work/scores/HISCORE")" = "$before" ] || fail "file-kept filed without an answer"
for want in "report.again: already filed" "report.torn: TORN" "report.crash: TORN" \
  "report.empty: holds no report" "report.aaaaaa: whole" "report.zzzzzz: whole" \
  "    PE1XYZ-0          55" "    Runtime error 201 at 0000:0042." "    N0CAL-0           88" \
  "Nothing filed."; do
  printf '%s\n' "$shown" | grep -qF -- "$want" || fail "file-kept showed no '$want' in: $shown"
done
[ "$(ls "$work/reports" | wc -l)" = 6 ] || fail "file-kept without an answer removed a report"

had=$failures
printf 'y\n' | sh "$work/bin/file-kept" >"$work/shown" || fail "file-kept y: $(cat "$work/shown")"
order=$(tr -d '\r' <"$work/scores/HISCORE" | grep -v -e GO_ -e STOP_ | awk '{ print $2 }' | tr '\n' ' ')
[ "$order" = "4711 88 77 " ] || fail "after file-kept y the scores are: $order"
left=$(ls "$work/reports" | tr '\n' ' ')
[ "$left" = "report.crash report.torn " ] || fail "after file-kept y the reports left: $left"
[ "$failures" = "$had" ] && echo "ok: file-kept y: scores $order; kept $left"

had=$failures
sh "$work/bin/file-kept" -y --torn >"$work/shown" || fail "file-kept --torn: $(cat "$work/shown")"
order=$(tr -d '\r' <"$work/scores/HISCORE" | grep -v -e GO_ -e STOP_ -e Runtime | awk '{ print $2 }' | tr '\n' ' ')
[ "$order" = "4711 88 77 55 66 " ] || fail "after file-kept --torn the scores are: $order"
[ -z "$(ls "$work/reports")" ] || fail "after file-kept --torn left: $(ls "$work/reports")"
[ "$failures" = "$had" ] && echo "ok: file-kept -y --torn: scores $order"
[ "$failures" -eq 0 ]
