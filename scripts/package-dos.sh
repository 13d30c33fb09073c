#!/usr/bin/env bash
# Builds TALLYMOR.COM and makes dist/tallymoor-VERSION-dos.zip: the program,
# a README, the manual page and the licence in DOS text, and APPEL.BAT; every file has the
# time SOURCE_DATE_EPOCH names (the commit's when unset), so the zip has
# the same bytes whenever it is made. Before listing it, the zip is tested:
# its names are 8.3, its texts DOS text, and under DOSBox APPEL.BAT from
# it files a report and deletes it (without DOSBox that is skipped, except
# under CI). --untested makes the zip alone.
#
#   scripts/package-dos.sh [--untested]
. "$(dirname "$0")/lib.sh"

build dos >/dev/null

stage=$(mktemp -d)
at_exit 'rm -rf "$stage"'
# DOS text: CR LF line ends, and only the bytes of plain ASCII.
dos_text() { sed 's/$/\r/' "$1"; }
! LC_ALL=C grep -q '[^ -~]' docs/dos.md LICENSE examples/dos/appel.bat ||
  fail "the texts must be plain ASCII"
mkdir "$stage/zip"
cp build-dos/TALLYMOR.COM "$stage/zip/TALLYMOR.COM"
dos_text docs/dos.md >"$stage/zip/README.TXT"
scripts/manual-text.sh "$stage/zip/MANUAL.TXT"
dos_text LICENSE >"$stage/zip/LICENSE.TXT"
dos_text examples/dos/appel.bat >"$stage/zip/APPEL.BAT"
mkdir -p dist
zip="$root/dist/tallymoor-$version-dos.zip"
rm -f "$zip"
# A zip holds local times: in UTC, one time for all, in a fixed order.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export TZ=UTC
touch -d "@$epoch" "$stage/zip"/*
(cd "$stage/zip" &&
  zip -q -X "$zip" TALLYMOR.COM README.TXT MANUAL.TXT LICENSE.TXT APPEL.BAT)
[[ ${1:-} != --untested ]] || exit 0

# The test: the zip as a user gets it.
mkdir "$stage/c"
unzip -q "$zip" -d "$stage/c"
for name in $(unzip -Z1 "$zip"); do
  [[ "$name" =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$ ]] || fail "$name is no 8.3 name"
done
for text in README.TXT MANUAL.TXT LICENSE.TXT APPEL.BAT; do
  if LC_ALL=C grep -q $'[^\r]$' "$stage/c/$text" ||
     LC_ALL=C grep -q $'[^ -~\r]' "$stage/c/$text"; then
    fail "$text is no plain ASCII text with CR LF line ends"
  fi
done
grep -q $'^EXIT STATUS\r$' "$stage/c/MANUAL.TXT" ||
  fail "MANUAL.TXT is not the manual page"
if need dosbox dosbox; then
  report=$'GO_HIGHSCORE : TETRIS.SC\r\nPA3ABC 100\r\nSTOP_HIGHSCORE\r\n'
  mkdir "$stage/c/FBB"
  printf '%s' "$report" >"$stage/c/REPORT.TXT"
  # An IF whose condition is false still empties its redirect target, so
  # the status is kept in a variable and written once.
  printf '%s\r\n' '@ECHO OFF' 'CALL APPEL.BAT C:\REPORT.TXT' 'SET E=0' \
    'IF ERRORLEVEL 1 SET E=1' 'ECHO %E%>C:\STATUS.TXT' 'EXIT' \
    >"$stage/c/TEST.BAT"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$stage" \
    emulate 60 dosbox -conf tests/dos/dosbox.conf -noconsole \
    -c "mount c $stage/c" -c "c:" -c "TEST.BAT"
  if [[ "$(tr -d '\r\n' <"$stage/c/STATUS.TXT")" != 0 ]] ||
     [[ -e "$stage/c/REPORT.TXT" ]] ||
     ! cmp -s <(printf '%s' "$report") "$stage/c/FBB/TETRIS.SC"; then
    fail "APPEL.BAT from the zip did not file and delete the report"
  fi
  echo "$me: APPEL.BAT from the zip filed and deleted a report under DOSBox"
fi
unzip -l "$zip"
