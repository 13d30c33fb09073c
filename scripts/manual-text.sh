#!/usr/bin/env bash
# manual-text.sh OUT: renders the manual page docs/tallymoor.1 as the
# MANUAL.TXT of the Windows and DOS zips: plain ASCII (groff's typographic
# dashes and quotes as plain ones, no overstrike), lines ended by CR LF, so
# Notepad and DOS's code page both show it right. Fails on any warning of
# groff and on any byte outside printable ASCII.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(($# == 1)) || { echo "usage: manual-text.sh OUT" >&2; exit 1; }
out=$1
# The square that opens the console messages has no ASCII form: shown as
# the star the program itself writes under a character set without it.
warnings=$( { printf '.char \\[u25A0] *\n'; cat "$root/docs/tallymoor.1"; } |
  groff -man -Tascii -P -cbou -ww 2>&1 >"$out.tmp")
if [[ -n $warnings ]]; then
  echo "manual-text.sh: groff warns: $warnings" >&2
  rm -f "$out.tmp"
  exit 1
fi
if LC_ALL=C grep -n '[^ -~]' "$out.tmp" >&2; then
  echo "manual-text.sh: the lines above are not plain ASCII" >&2
  rm -f "$out.tmp"
  exit 1
fi
sed 's/$/\r/' "$out.tmp" >"$out"
rm -f "$out.tmp"
