#!/usr/bin/env bash
# check-windows-zip.sh ZIP...: fails unless every text in each Windows zip
# (every file but the .exe) is plain ASCII with CR LF line ends, no line
# wider than 79 columns, so Notepad and an 80-column console show it
# whole; unless every file its README.TXT names is in the zip; unless
# README.TXT gives the folder, the report file and the kept message that
# the zip's appel.bat has, so a sysop who follows it edits what is there;
# and, where wine runs, unless the zip's appel.bat does what README.TXT
# says under wine's cmd: it files a report and deletes it, and keeps it
# with its message after a failure and when cmd cannot find tallymoor.exe.
# Without wine that last part is skipped, except under CI.
set -euo pipefail

failed=0
fail() {
  echo "check-windows-zip.sh: $*" >&2
  failed=1
}

check_zip() {
  local zip=$1 work top text names name
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  (cd "$work" && cmake -E tar xf "$OLDPWD/$zip") || { fail "$zip: cannot unpack"; return; }
  top=$(find "$work" -name README.TXT -printf '%h\n' | head -n 1)
  [[ -n $top ]] || { fail "$zip holds no README.TXT"; return; }
  names=$(cd "$top" && find . -type f -printf '%P\n')
  while IFS= read -r text; do
    [[ $text == *.exe ]] && continue
    if [[ -n $(tail -c 2 "$top/$text" | LC_ALL=C tr -d '\r\n') ]] ||
      LC_ALL=C grep -q $'[^\r]$' "$top/$text"; then
      fail "$zip: $text has a line that does not end in CR LF"
    fi
    LC_ALL=C grep -q $'[^ -~\r]' "$top/$text" && fail "$zip: $text is not plain ASCII"
    while IFS= read -r wide; do fail "$wide"; done < <(LC_ALL=C awk \
      -v name="$zip: $text" '{ sub(/\r$/, "") }
      length > 79 { printf "%s:%d is %d columns wide\n", name, NR, length }' "$top/$text")
  done <<<"$names"

  # A name with a file kind's ending, or a path of the sources, that does
  # not stand in a Windows path (C:\...): a file the sysop looks for in
  # the zip.
  local before='(^|[ ("`'\'',])' kinds='(txt|bat|cmd|exe|com|dll|md|sh|1|zip|html?)'
  while IFS= read -r name; do
    grep -qixF -- "$name" <<<"$names" || fail "$zip: README.TXT names $name, which the zip lacks"
  done < <(LC_ALL=C grep -oE "${before}[A-Za-z0-9_./*~-]+\\.$kinds\\b|\\bLICENSE\\b([^.]|\$)" \
    "$top/README.TXT" | sed -E 's/^[ ("`'\'',]//; s/[^A-Za-z0-9_.]$//' | sort -u)

  local batch=$top/appel.bat folder report kept
  [[ -f $batch ]] || { fail "$zip holds no appel.bat"; return; }
  folder=$(sed -n 's/^SET FBB=\([^\r]*\)\r$/\1/p' "$batch" | head -n 1)
  report=$(sed -n 's/^IF NOT EXIST \([^ ]*\) GOTO END\r$/\1/p' "$batch")
  kept=$(sed -n 's/^ECHO \(.* is kept\.\)\r$/\1/p' "$batch")
  for want in "$folder" "$report" "$kept"; do
    [[ -n $want ]] || { fail "$zip: appel.bat lacks its SET, IF or ECHO line"; continue; }
    grep -qF -- "$want" "$top/README.TXT" || fail "$zip: README.TXT does not give appel.bat's $want"
  done
  if [[ -n $folder && -n $report && -n $kept ]]; then run_appel "$zip" "$top" "$work"; fi
}

# The zip's appel.bat, unchanged, in a wine prefix of its own, where C:
# holds its folder and report file; tallymoor.exe lies beside it in C:\BIN.
run_appel() {
  local zip=$1 top=$2 work=$3 c filed=''
  if ! command -v wine >/dev/null; then
    [[ -z ${CI:-} ]] || { fail "wine is missing; under CI this is a failure"; return; }
    echo "check-windows-zip.sh: skipped appel.bat under wine: wine is missing" >&2
    return
  fi
  export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEARCH=win64
  [[ $zip != *-win32.zip ]] || WINEARCH=win32
  # The prefix's folder first, so that one server lasts the whole check.
  mkdir -p "$WINEPREFIX"
  wineserver -p
  timeout -k 10 300 wine wineboot --init </dev/null >/dev/null 2>&1 ||
    { fail "$zip: wineboot failed"; wineserver -k; return; }
  c=$WINEPREFIX/drive_c
  mkdir -p "$c/FBB" "$c/GAMES/TETRIS" "$c/BIN"
  cp "$top/tallymoor.exe" "$top/appel.bat" "$c/BIN/"
  printf '@ECHO OFF\r\nCALL C:\\BIN\\appel.bat\r\n' >"$c/RUN.BAT"
  local one=$'GO_HIGHSCORE : TETRIS.SC\r\nPA3ABC      100\r\nSTOP_HIGHSCORE\r\n'
  # why | report file | folder cmd starts in | kept | what it shows
  local cases=(
    "a report is filed and deleted|$one|BIN|no|"
    "a failure keeps it|STOP_HIGHSCORE"$'\r\n'"$one|BIN|yes|Runtime error 103 at 0001:00D0.
$kept"
    "no tallymoor.exe where cmd looks keeps it|$one|.|yes|$kept")
  local row why bytes dir keep shown out
  for row in "${cases[@]}"; do
    IFS='|' read -r -d '' why bytes dir keep shown <<<"$row" || true
    shown=${shown%$'\n'}
    printf '%s' "$bytes" >"$c/GAMES/TETRIS/REPORT.TXT"
    out=$(cd "$c/$dir" && timeout -k 10 120 wine cmd /c 'C:\RUN.BAT' </dev/null 2>"$work/wine.log" | tr -d '\r') ||
      true
    [[ $out == "$shown" ]] ||
      fail "$zip, $why: appel.bat showed '$out', not '$shown'; wine said: $(cat "$work/wine.log")"
    if [[ $keep == yes ]]; then
      cmp -s <(printf '%s' "$bytes") "$c/GAMES/TETRIS/REPORT.TXT" ||
        fail "$zip, $why: the report is not kept"
    else
      [[ ! -e $c/GAMES/TETRIS/REPORT.TXT ]] || fail "$zip, $why: the report is kept"
      filed+=$one
    fi
    cmp -s <(printf '%s' "$filed") "$c/FBB/TETRIS.SC" ||
      fail "$zip, $why: TETRIS.SC holds other bytes"
  done
  wineserver -k
}

(($#)) || { echo "usage: check-windows-zip.sh ZIP..." >&2; exit 1; }
for zip in "$@"; do check_zip "$zip"; done
((failed == 0)) || exit 1
echo "check-windows-zip.sh: $*: the texts CR LF, plain ASCII and at most 79" \
  "columns, README.TXT naming only the zip's files and giving appel.bat's flow"
