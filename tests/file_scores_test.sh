#!/bin/sh
# file_scores_test.sh PROGRAM: runs examples/fbb-linux/file-scores under sh
# with PROGRAM as the program and a temporary score directory, and
# checks that a report file filed in full is removed and any other kept:
# timeout's SIGTERM after everything was filed, a failure with that break
# after it, and a plain failure.
set -u
program=$1
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The wrapper with this run's file of paths, timeout's limit as $2 seconds,
# and its refusal of root left out, since the tests may run as root.
printf 'scores=%s\ntallymoor=%s\n' "$work/scores" "$program" >"$work/paths"
sed -e "s|^paths=/etc/tallymoor/paths$|paths=$work/paths|" \
  -e 's|if \[ "$(id -u)" = 0 \]; then|if false; then|' \
  -e 's|timeout \(.*\)5 "$tallymoor"|timeout \1$2 "$tallymoor"|' \
  "$here/examples/fbb-linux/file-scores" >"$work/file-scores"
for line in "paths=$work/paths" 'if false; then' \
  'output=$(timeout --preserve-status $2 "$tallymoor" "$1" 2>&1)'; do
  grep -qxF -- "$line" "$work/file-scores" ||
    { echo "FAIL: the wrapper has no line $line" >&2; exit 1; }
done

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
  sh "$work/file-scores" "$work/report" "$3"
  status=$?
  kept=no
  [ -f "$work/report" ] && kept=yes
  filed=$(grep -c -a GO_HIGHSCORE "$work/scores/SCORES.SC" 2>/dev/null)
  if [ "$status" != "$4" ] || [ "$kept" != "$5" ]; then
    echo "FAIL: $1: status $status, kept $kept, $filed reports filed" >&2
    failures=$((failures + 1))
  else
    echo "ok: $1: status $status, kept $kept, $filed reports filed"
  fi
}

many 60000 >"$work/big"
{ cat "$work/big"; printf 'STOP_HIGHSCORE\r\n'; } >"$work/big-stop"
printf 'x\r\nSTOP_HIGHSCORE\r\n' >"$work/stop"
want=$(grep -c -a GO_HIGHSCORE "$work/big")

check "the break after filing: removed" "$work/big" 0.3 0 no
[ "$filed" = "$want" ] || { echo "FAIL: $filed of $want filed" >&2; failures=$((failures + 1)); }
check "a failure, then the break: kept" "$work/big-stop" 0.3 103 yes
check "a plain failure: kept" "$work/stop" 5 103 yes
[ "$failures" -eq 0 ]
