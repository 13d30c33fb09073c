#!/usr/bin/env bash
# Plays the example game of examples/fbb-linux inside a real FBB: Debian's
# xfbbd on a throw-away BBS in a temporary directory, in a network
# namespace of its own where only loopback exists, run as nobody. Two
# players log in at once over telnet and file their scores through the
# example wrapper; a third types shell text, which FBB's own shell runs
# and the game refuses; then a fourth plays while a directory stands in
# the score file's place, and a fifth while the reports folder is missing.
# Checks the score file's bytes, what each player saw, the kept report and
# the system log lines, that the wrapper refuses root and that the
# example's file-kept files the kept report, and that xfbbd is gone.
#
#   scripts/test-fbb.sh            tallymoor from the dev build (build-dev/)
#   scripts/test-fbb.sh PROGRAM    a tallymoor built elsewhere
#
# TEST_FBB_KEEP=1 keeps the temporary BBS, its logs and what the players saw.
#
# Needs root (for unshare) and the packages fbb, iproute2 and python3; it
# skips without them, except under CI, where it fails.
. "$(dirname "$0")/lib.sh"
repo=$root
port=6300
call=TM0TST

# The inside of the namespace: the steps that talk to the BBS.
if [[ ${1:-} == --inside ]]; then
  work=$2
  bbs=$work/bbs
  xfbbd='' syslog=''
  stop() {
    local pid
    for pid in $xfbbd $syslog; do
      kill -TERM "$pid" 2>/dev/null || continue
      for _ in {1..50}; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    done
  }
  trap stop EXIT
  trap 'exit 143' TERM INT
  ip link set lo up

  # logger writes to /dev/log: a private /dev with the usual nodes and a
  # socket that writes every message it receives into syslog.txt.
  mkdir "$work/dev"
  for node in null zero random urandom tty; do
    touch "$work/dev/$node"
    mount --bind "/dev/$node" "$work/dev/$node"
  done
  python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1] + ".new")
os.chmod(sys.argv[1] + ".new", 0o666)
os.rename(sys.argv[1] + ".new", sys.argv[1])
with open(sys.argv[2], "ab", buffering=0) as log:
    while True:
        log.write(s.recv(65536) + b"\n")
' "$work/dev/log" "$work/syslog.txt" &
  syslog=$!
  for _ in {1..50}; do
    [[ -S $work/dev/log ]] && break
    sleep 0.1
  done
  [[ -S $work/dev/log ]] || { echo "test-fbb.sh: no syslog socket" >&2; exit 1; }
  mount --rbind "$work/dev" /dev

  # As Debian's start script runs it: from the data directory, with FBB
  # set to the daemon's own path.
  daemon=(env -i PATH=/bin:/usr/bin:/sbin:/usr/sbin FBB=/usr/sbin/xfbbd
    FBBCONF="$bbs/conf/fbb.conf"
    setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/sbin/xfbbd -n)

  # The first start asks whether to create each missing file (without an
  # answer it asks for ever); it stops after setting up, with status 2.
  (cd "$bbs/data" && set +e +o pipefail && {
    yes Y | timeout 30 "${daemon[@]}" -i 2>&1
    status=${PIPESTATUS[1]}
    printf '\nstatus %s\n' "$status"
  } | head -c 1000000 >"$work/init.log")
  if [[ $(tail -n 1 "$work/init.log") != "status 2" ]]; then
    echo "test-fbb.sh: the first start of xfbbd failed:" >&2
    tail -n 20 "$work/init.log" >&2
    exit 1
  fi

  # One player, one game: logs in, plays HISCORE with the score given,
  # and leaves.
  play_once() { # player letter, callsign, score
    timeout 60 python3 "$repo/scripts/fbb-players.py" "$port" "$work/seen" <<EOF
$1 connect
$1 expect Callsign :
$1 send $2
$1 expect (H for help) >\r\n
$1 send PG HISCORE
$1 expect (digits only):\r\n
$1 send $3
$1 expect (H for help) >\r\n
$1 send B
$1 closed
EOF
  }

  (cd "$bbs/data" && exec "${daemon[@]}") </dev/null >"$work/xfbbd.log" 2>&1 &
  xfbbd=$!
  echo "$xfbbd" >"$work/xfbbd.pid"

  timeout 60 python3 "$repo/scripts/fbb-players.py" "$port" "$work/seen" <<'EOF'
A connect
A expect Callsign :
A send PA3ABC
A expect (H for help) >\r\n
B connect
B expect Callsign :
B send PE1XYZ
B expect (H for help) >\r\n
A send PG HISCORE
A expect (digits only):\r\n
B send PG HISCORE
B expect (digits only):\r\n
A send 4711
A expect (H for help) >\r\n
B send 12x
B expect (H for help) >\r\n
B send PG HISCORE
B expect (digits only):\r\n
B send 815
B expect (H for help) >\r\n
A send B
A closed
B send B
B closed
EOF
  # A player types shell text: FBB's own sh -c runs what it holds before
  # the game starts, but cuts the line at its first ';'; the game refuses
  # anything but digits. Each command would create a file in $work/open.
  timeout 60 python3 "$repo/scripts/fbb-players.py" "$port" "$work/seen" <<EOF
E connect
E expect Callsign :
E send VK2ABC
E expect (H for help) >\r\n
E send PG HISCORE
E expect (digits only):\r\n
E send 12 \$(touch $work/open/dollar)
E expect (H for help) >\r\n
E send PG HISCORE
E expect (digits only):\r\n
E send 13;touch $work/open/semicolon
E expect (H for help) >\r\n
E send PG HISCORE
E expect (digits only):\r\n
E send 14 \`touch $work/open/backquote\`
E expect (H for help) >\r\n
E send PG HISCORE
E expect (digits only):\r\n
E send 15\\xe9
E expect (H for help) >\r\n
E send B
E closed
EOF
  # The score file is set aside, and a directory takes its place.
  mv "$work/scores/HISCORE" "$work/HISCORE"
  mkdir "$work/scores/HISCORE"
  chown nobody:nogroup "$work/scores/HISCORE"
  play_once C G4KLM 42
  # As root, the wrapper files nothing and says why.
  kept=("$work"/reports/report.*)
  status=0
  "$work/bin/file-scores" "${kept[0]}" </dev/null >"$work/root.txt" 2>&1 || status=$?
  echo "status $status" >>"$work/root.txt"
  # Without the reports folder, the game logs that the score is lost.
  mv "$work/reports" "$work/reports.away"
  play_once D K1ABC 7
  mv "$work/reports.away" "$work/reports"
  kill -0 "$xfbbd" # still serving
  exit 0
fi

skip() { lacking "$1" || exit 0; }
((EUID == 0)) || skip "needs root (unshare --net)"
for command in unshare mount setpriv timeout ip python3 /usr/sbin/xfbbd; do
  command -v "$command" >/dev/null ||
    skip "$command is missing (scripts/install-missing.sh installs it)"
done

if [[ -n ${1:-} ]]; then
  program=$(realpath "$1")
else
  build dev tallymoor >/dev/null
  program=$repo/build-dev/tallymoor
fi
started=$(date +%s%N)

work=$(mktemp -d)
finish() {
  local pid
  # Nothing started here may outlive the test: xfbbd by its PID, and any
  # program of the BBS still in one of its directories.
  if [[ -s $work/xfbbd.pid ]]; then
    pid=$(<"$work/xfbbd.pid")
    kill -KILL "$pid" 2>/dev/null && echo "test-fbb.sh: xfbbd $pid was left running" >&2
  fi
  [[ -n ${TEST_FBB_KEEP:-} ]] || rm -rf "$work"
}
trap finish EXIT
chmod 755 "$work"
bbs=$work/bbs
mkdir -p "$bbs"/{conf,pg} "$bbs"/data/{docs,log,oldmail,sat,wp,fbbdos/yapp} \
  "$work"/{bin,reports,scores,seen,open}
for n in {0..9}; do
  mkdir -p "$bbs/data/mail/mail$n" "$bbs/data/binmail/mail$n"
done
cp -R /etc/ax25/fbb/. "$bbs/conf/"
rm -f "$bbs/conf/port.sys.sample"
cat >"$bbs/conf/fbb.conf" <<EOF
version = FBB7.0.11
callsign = $call.FRA.EU
ssid = 1
qraloc = JN03QL
city = Nowhere
name = Test
sysop = $call
data = $bbs/data
config = $bbs/conf
messages = $bbs/data/mail
compressed = $bbs/data/binmail
fbbdos = *,*,$bbs/data/fbbdos,*,*,*,*,*
yapp = $bbs/data/fbbdos/yapp
docs = $bbs/data/docs
import = $bbs/data/mail/mail.in
pg = $bbs/pg
askinfo = NO
housekeeping = -1
EOF
# One telnet port on loopback; logins from loopback need no password.
cat >"$bbs/conf/port.sys" <<EOF
#Ports TNCs
 1 1
#Com Interface Address Port
 1 9 127.0.0.1 $port
#TNC NbCh Com MultCh Pacln Maxfr NbFwd MxBloc M/P-Fwd Mode Freq
 0 0 0 0 0 0 0 0 00/01 ---- File-fwd.
 1 4 1 0 250 2 1 10 00/60 TU Telnet
EOF
printf '%s\n' '# generic password' password '# loopback logins' '127.0.0.1 +' \
  >"$bbs/conf/passwd.sys"

# The example's file of paths, pointed at the test's; its scripts read it.
cp "$program" "$work/bin/tallymoor"
sed -e "s|/var/lib/tallymoor|$work|" -e "s|/usr/bin/tallymoor|$work/bin/tallymoor|" \
  -e "s|/usr/local/bin/file-scores|$work/bin/file-scores|" \
  examples/fbb-linux/paths >"$work/paths"
for line in "scores=$work/scores" "reports=$work/reports" \
  "tallymoor=$work/bin/tallymoor" "file_scores=$work/bin/file-scores"; do
  grep -qx -- "$line" "$work/paths"
done
for script in hiscore file-scores file-kept; do
  target=$work/bin/$script
  [[ $script != hiscore ]] || target=$bbs/pg/hiscore
  sed "s|^paths=/etc/tallymoor/paths$|paths=$work/paths|" \
    "examples/fbb-linux/$script" >"$target"
  grep -qx "paths=$work/paths" "$target"
  chmod 755 "$target"
done
grep -q 'timeout --preserve-status 5 "$tallymoor" ' "$work/bin/file-scores"
# The BBS's user owns FBB's data, the score files and the reports; FBB's
# configuration (passwd.sys among it) and the PG directory stay root's,
# the configuration readable by the BBS's group alone.
chown -R nobody:nogroup "$bbs/data" "$work"/{reports,scores}
chmod 700 "$work"/{reports,scores}
chmod 777 "$work/open"
chgrp -R nogroup "$bbs/conf"
chmod -R u=rwX,g=rX,o= "$bbs/conf"

status=0
timeout 180 unshare --net --mount --propagation private \
  "$repo/scripts/test-fbb.sh" --inside "$work" || status=$?

failed=0
fail() {
  echo "test-fbb.sh: FAIL: $1" >&2
  failed=1
}
# What a player saw from the game's first line to the BBS's prompt after it.
seen() {
  awk '/^>>> PG HISCORE$/ { on = 1 } /^>>> B$/ { on = 0 } on' "$work/seen/$1.txt"
}

if ((status != 0)); then
  fail "the BBS run ended with status $status"
  for file in init.log xfbbd.log; do
    [[ -f $work/$file ]] && tail -n 15 "$work/$file" >&2
  done
fi
# The exact bytes each player saw, one function per answer of the game.
hello() { printf '>>> PG HISCORE\nHiscore: hello %s.\r\nType your score (digits only):\r\n' "$1"; }
menu() { printf '(%s) %s BBS (H for help) >\r\n' "$1" "$call"; }
{
  hello PA3ABC-0
  printf '>>> 4711\nFiled: PA3ABC-0 4711.\r\nBest scores:\r\n'
  printf 'PA3ABC-0        4711\r\n'
  menu 2
} >"$work/expected-A"
{
  hello PE1XYZ-0
  printf '>>> 12x\nNot a score: digits only, please. Nothing was filed.\r\n'
  menu 2
  hello PE1XYZ-0
  printf '>>> 815\nFiled: PE1XYZ-0 815.\r\nBest scores:\r\n'
  printf 'PA3ABC-0        4711\r\nPE1XYZ-0         815\r\n'
  menu 2
} >"$work/expected-B"
{
  hello G4KLM-0
  printf '>>> 42\nNot filed now: the sysop keeps your score and files it later.\r\n'
  menu 1
} >"$work/expected-C"
{
  hello K1ABC-0
  printf '>>> 7\nSorry, your score cannot be kept now.\r\n'
  menu 1
} >"$work/expected-D"
for player in A B C D; do
  if ! diff <(seen "$player") "$work/expected-$player" >"$work/diff"; then
    fail "player $player saw something else (< seen, > expected):"
    cat -A "$work/diff" >&2
  fi
done

# The game's GO lines end in the report's time and process id, which are
# read as ID.
report() { printf 'GO_HIGHSCORE : HISCORE   ID\r\n%-10s%10s\r\nSTOP_HIGHSCORE\r\n' "$@"; }
ids() { sed -E 's/^( *GO_HIGHSCORE : HISCORE   )[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z [0-9]+(\r?)$/\1ID\2/' "$@"; }
for file in "$work/HISCORE" "$work"/reports/report.*; do
  if [[ -f $file ]] && ! grep -q $'^GO_HIGHSCORE : HISCORE   ....-..-..T..:..:..Z [0-9]*\r$' "$file"; then
    fail "$file holds a GO line without the report's time and process id"
  fi
done
# What each line of shell text ran, through FBB's shell, and what the game
# answered. The last word keeps its CR, so a command's empty output
# leaves a word of its own and the score is refused.
refused='Not a score: digits only, please. Nothing was filed.'
for typed in "dollar:12:$refused" 'semicolon:13:Filed: VK2ABC-0 13.' \
  "backquote:14:$refused" "high:15:$refused"; do
  IFS=: read -r name score said <<<"$typed"
  ran=nothing
  [[ -e $work/open/$name ]] && ran=touch
  answer=$(awk -v typed=">>> $score" 'index($0, typed) == 1 { getline; print; exit }' \
    "$work/seen/E.txt" | tr -d '\r')
  echo "test-fbb.sh: player text with $name: ran $ran; the game said: $answer"
  [[ $answer == "$said" ]] || fail "player E was told '$answer', not '$said' after $score"
done
[[ -e $work/open/dollar && -e $work/open/backquote ]] ||
  fail "FBB's shell no longer runs \$(...) and backquotes: $(ls "$work/open")"
[[ ! -e $work/open/semicolon ]] || fail "FBB ran the text after a ';'"
cmp -s <(ids "$work/HISCORE") <(report PA3ABC-0 4711; report PE1XYZ-0 815
  report VK2ABC-0 13) ||
  fail "HISCORE holds other bytes: $(od -c "$work/HISCORE" 2>&1 | head -n 12)"
[[ -z $(ls -A "$work/scores/HISCORE") ]] ||
  fail "something was written into the directory HISCORE"

# The unfiled report is kept, whole, and the log says why.
kept=("$work"/reports/report.*)
if ((${#kept[@]} != 1)) || [[ ! -f ${kept[0]} ]]; then
  fail "not one kept report but: $(ls -A "$work/reports")"
else
  cmp -s <(ids "${kept[0]}") <(printf 'Hiscore report\r\n'; report G4KLM-0 42) ||
    fail "the kept report holds other bytes: $(od -c "${kept[0]}" | head -n 12)"
  refused="not filed, kept: run file-scores as the BBS's user, not as root (runuser -u fbb -- $work/bin/file-scores ${kept[0]})"
  lines=("status 5 for ${kept[0]} (score files: HISCORE), kept: Runtime error 005 at 0001:0030."
    "$refused"
    "hiscore: no report file in $work/reports, score of K1ABC-0 7 lost: mktemp: failed to create file via template")
  for line in "${lines[@]}"; do
    grep -qF -- "tallymoor: $line" "$work/syslog.txt" ||
      fail "no log line 'tallymoor: $line' in: $(cat "$work/syslog.txt" 2>&1)"
  done
  [[ $(<"$work/root.txt") == "file-scores: $refused"$'\nstatus 1' ]] ||
    fail "file-scores as root said: $(cat "$work/root.txt")"

  # file-kept shows the kept report whole, then files it as the BBS's
  # user once told so.
  rmdir "$work/scores/HISCORE"
  mv "$work/HISCORE" "$work/scores/HISCORE"
  shown=$(printf 'y\n' | setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$work/bin/file-kept" 2>&1) || fail "file-kept failed: $shown"
  [[ $(ids <<<"$shown") == "${kept[0]}: whole, not filed yet"$'\n    Hiscore report\n    GO_HIGHSCORE : HISCORE   ID\n    G4KLM-0           42\n    STOP_HIGHSCORE\n'"File and remove as shown now? [y/N] filed: ${kept[0]}" ]] ||
    fail "file-kept said: $shown"
  [[ ! -e ${kept[0]} ]] || fail "file-kept left ${kept[0]}"
  cmp -s <(ids "$work/scores/HISCORE") <(report PA3ABC-0 4711; report PE1XYZ-0 815
    report VK2ABC-0 13; report G4KLM-0 42) ||
    fail "after file-kept HISCORE holds: $(od -c "$work/scores/HISCORE" 2>&1 | head -n 12)"
fi
[[ $(grep -c . "$work/syslog.txt") == 3 ]] ||
  fail "the log holds other lines: $(cat "$work/syslog.txt")"

# Nothing of the BBS may still run: no xfbbd, no program in its directories.
if [[ -s $work/xfbbd.pid ]] && kill -0 "$(<"$work/xfbbd.pid")" 2>/dev/null; then
  fail "xfbbd is still running"
fi
for cwd in /proc/[0-9]*/cwd; do
  if [[ $(readlink "$cwd" 2>/dev/null) == "$work"* ]]; then
    pid=${cwd#/proc/}
    pid=${pid%/cwd}
    fail "process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline")) was left running"
    kill -KILL "$pid" 2>/dev/null || true
  fi
done

elapsed=$((($(date +%s%N) - started) / 1000000))
if ((failed)); then
  echo "test-fbb.sh: failed after $elapsed ms" >&2
  exit 1
fi
echo "test-fbb.sh: passed in $elapsed ms: two players filed, a kept report logged and filed again"
