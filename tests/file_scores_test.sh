#!/bin/sh
# file_scores_test.sh PROGRAM [RUNS]: runs examples/fbb-linux/file-scores
# under sh with PROGRAM as the program and a temporary score directory,
# and checks that a report file filed in full is removed and any other
# kept: timeout's SIGTERM after everything was filed, a failure with that
# break after it, a plain failure, a delete that fails, and RUNS (150)
# breaks sent to the wrapper's process group at random moments, and the
# log file without a system log.
set -u
program=$1
runs=${2:-150}
. "$(dirname "$0")/fbb_example_copy.sh"

# Reports enough that the run outlasts a limit of 0.3 seconds.
many() {
  i=0
  while [ "$i" -lt "$1" ]; do
    printf 'GO_HIGHSCORE : SCORES.SC %s\r\n%0200d\r\nSTOP_HIGHSCORE\r\n' "$i" 0
    i=$((i + 1))
  done
}

check() { # why, report bytes file, limit, status wanted, kept (yes/no)
  rm -rf "$work/scores" && mkdir "$work/scores"
  cp "$2" "$work/report"
  TEST_LIMIT=$3 sh "$work/bin/file-scores" "$work/report"
  status=$?
  kept=no
  [ -f "$work/report" ] && kept=yes
  filed=$(grep -c -a GO_HIGHSCORE "$work/scores/SCORES.SC" 2>/dev/null)
  if [ "$status" != "$4" ] || [ "$kept" != "$5" ]; then
    fail "$1: status $status, kept $kept, $filed reports filed"
  else
    echo "ok: $1: status $status, kept $kept, $filed reports filed"
  fi
}

many 60000 >"$work/big"
{ cat "$work/big"; printf 'STOP_HIGHSCORE\r\n'; } >"$work/big-stop"
printf 'x\r\nSTOP_HIGHSCORE\r\n' >"$work/stop"
want=$(grep -c -a GO_HIGHSCORE "$work/big")

check "the break after filing: removed" "$work/big" 0.3 0 no
[ "$filed" = "$want" ] || fail "$filed of $want filed"
check "a failure, then the break: kept" "$work/big-stop" 0.3 103 yes
check "a plain failure: kept" "$work/stop" 5 103 yes
# Without a system log the lines go to the log file, one a line, without
# the CR of the Runtime error line or the console's ^C.
last=$(tail -n 1 "$work/log" 2>/dev/null)
case $last in
  *" tallymoor: status 103 for $work/report (score files: ), kept: Runtime error 103 at 0001:00D0.") ;;
  *) fail "the log file's last line: $last" ;;
esac
grep -a -n -e '\^C' -e "$(printf '\r')" "$work/log" && fail "a ^C or a CR in the log file"

# A delete that fails leaves the report kept and says so, never "filed":
# an rm that refuses stands in front of the real one.
many 3 >"$work/three"
sed 's|^\. "\$paths"$|&; rm() { echo "rm: refused" >\&2; return 1; }|' \
  "$work/bin/file-scores" >"$work/bin/file-scores-try"
grep -q 'rm: refused' "$work/bin/file-scores-try" || fail "no refusing rm"
cp "$work/three" "$work/report"
rm -rf "$work/scores" && mkdir "$work/scores"
sh "$work/bin/file-scores-try" "$work/report"
status=$?
last=$(tail -n 1 "$work/log")
if [ "$status" = 0 ] || ! [ -f "$work/report" ]; then
  fail "a failed delete: status $status"
fi
case $last in
  *" tallymoor: filed, not removed, kept: $work/report (score files: SCORES.SC): rm: refused") echo "ok: a failed delete: status $status, kept, logged" ;;
  *) fail "a failed delete logged: $last" ;;
esac

# A break (SIGINT to the wrapper's process group, as a Ctrl-C or a hang-up
# of the BBS sends it) at a random moment in a 40-report file. Every run
# that ends 0 has filed all 40 and removed the report file; every other
# kept it. Before rm ignored the break, a break that met rm ended 0 with
# the report file left, to be filed a second time.
many 40 >"$work/forty"
bad=0 zero=0 n=0
while [ "$n" -lt "$runs" ]; do
  rm -rf "$work/scores" && mkdir "$work/scores"
  cp "$work/forty" "$work/report"
  delay=$(od -An -N1 -tu1 /dev/urandom | tr -d ' ')
  setsid env --default-signal=INT sh "$work/bin/file-scores" "$work/report" &
  group=$!
  sleep "$(printf '0.%03d' $((delay % 31)))"
  kill -INT "-$group" 2>/dev/null
  wait "$group"
  status=$?
  filed=$(grep -c -a GO_HIGHSCORE "$work/scores/SCORES.SC" 2>/dev/null)
  if [ "$status" = 0 ]; then
    zero=$((zero + 1))
    if [ -f "$work/report" ] || [ "$filed" != 40 ]; then
      bad=$((bad + 1))
      echo "run $n: status 0, report file left: $([ -f "$work/report" ] && echo yes || echo no), $filed filed" >&2
    fi
  elif ! [ -f "$work/report" ]; then
    bad=$((bad + 1))
    echo "run $n: status $status, report file gone, $filed filed" >&2
  fi
  n=$((n + 1))
done
if [ "$bad" != 0 ]; then
  fail "breaks: $bad of $runs runs ended otherwise ($zero ended 0)"
else
  echo "ok: breaks: $runs runs, $zero ended 0 with the report removed, the others kept it"
fi

[ "$failures" -eq 0 ]
