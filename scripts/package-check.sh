#!/usr/bin/env bash
# package-check.sh: builds the Debian package in build-pkg/, installs it
# into this machine with dpkg -i, checks the installed manual page and runs
# the installed tallymoor on the bundled example in a temporary copy, then
# removes the package again with dpkg -r. Needs root, cmake, g++, and
# groff (groff-base) for the manual page.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs" >/dev/null
rm -f build-pkg/tallymoor_*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(ls build-pkg/tallymoor_*.deb)

fail() {
  echo "package-check: $*" >&2
  exit 1
}

work=$(mktemp -d)
installed=0
cleanup() {
  ((installed)) && dpkg -r tallymoor >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

dpkg -i "$deb" >/dev/null
installed=1
for file in /usr/bin/tallymoor /usr/share/man/man1/tallymoor.1; do
  dpkg -L tallymoor | grep -qx "$file" || fail "the package lacks $file"
done
[[ $(command -v tallymoor) == /usr/bin/tallymoor ]] ||
  fail "tallymoor on PATH is $(command -v tallymoor), not the installed one"

# The manual page renders without a single warning.
warnings=$(groff -ww -z -man -Tutf8 /usr/share/man/man1/tallymoor.1 2>&1)
[[ -z $warnings ]] || fail "the manual page warns: $warnings"

# The bundled example, filed by the installed program into a copy of the
# bundled FBB directory: TETRIS.SC loses its Ctrl-Z and gains two reports
# (the second names it in small letters), PACMAN.SC is created.
cp -R examples/fbb "$work/fbb"
cp examples/report.txt "$work/report.txt"
status=0
FBB=$work/fbb tallymoor "$work/report.txt" >"$work/stdout" 2>"$work/stderr" ||
  status=$?
((status == 0)) || fail "tallymoor ended with status $status"
[[ ! -s $work/stdout && ! -s $work/stderr ]] ||
  fail "tallymoor printed: $(cat "$work/stdout" "$work/stderr")"
printf '%s\r\n' \
  'GO_HIGHSCORE : TETRIS.SC' 'PA3ABC      11200  level 8' 'STOP_HIGHSCORE' \
  'GO_HIGHSCORE : TETRIS.SC' 'PA3ABC      12840  level 9' \
  'PE1XYZ       9310  level 7' 'STOP_HIGHSCORE' \
  'go_highscore : tetris.sc   (a name in small letters files to TETRIS.SC)' \
  'PD0JKL      15020  level 10' 'stop_highscore' >"$work/TETRIS.SC"
printf '%s\r\n' 'GO_HIGHSCORE : PACMAN.SC' 'ON4QRS       4410' \
  'STOP_HIGHSCORE' >"$work/PACMAN.SC"
[[ $(ls "$work/fbb" | tr '\n' ' ') == "PACMAN.SC TETRIS.SC " ]] ||
  fail "FBB's directory holds: $(ls "$work/fbb" | tr '\n' ' ')"
for name in TETRIS.SC PACMAN.SC; do
  cmp -s "$work/$name" "$work/fbb/$name" || fail "$name is not as expected"
done

dpkg -r tallymoor >/dev/null
installed=0
[[ ! -e /usr/bin/tallymoor ]] || fail "dpkg -r left /usr/bin/tallymoor"
echo "package-check: $(basename "$deb") installs, files the example and removes cleanly"
