#!/usr/bin/env bash
# check-zip-texts.sh ZIP...: fails unless every text in each Windows zip
# (every file but the .exe) is plain ASCII with CR LF line ends, no line
# wider than 79 columns, so Notepad and an 80-column console show it
# whole; unless every file its README.TXT names is in the zip; and unless
# README.TXT gives the folder, the report file and the kept message that
# the zip's appel.bat has, so a sysop who follows it edits what is there.
set -euo pipefail

failed=0
fail() {
  echo "check-zip-texts.sh: $*" >&2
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
  while IFS= read -r name; do
    grep -qixF -- "$name" <<<"$names" || fail "$zip: README.TXT names $name, which the zip lacks"
  done < <(LC_ALL=C grep -oE '(^|[ ("`'\'',])[A-Za-z0-9_./*~-]+\.(txt|bat|cmd|exe|com|dll|md|sh|1|zip|html?)\b|\bLICENSE\b([^.]|$)' \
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
}

(($#)) || { echo "usage: check-zip-texts.sh ZIP..." >&2; exit 1; }
for zip in "$@"; do check_zip "$zip"; done
((failed == 0)) || exit 1
echo "check-zip-texts.sh: the texts of $* are CR LF, plain ASCII, at most 79 columns"
