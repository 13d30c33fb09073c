#!/usr/bin/env bash
# Writes the table of Runtime error locations into docs/tallymoor.1, between
# its two marker lines, from the places the program itself has.
. "$(dirname "$0")/lib.sh"
build default manual_places >/dev/null
table=$(mktemp)
at_exit 'rm -f "$table"'
build/tests/manual_places >"$table"
awk -v table="$table" '
  /^\.\\" BEGIN LOCATION TABLE$/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /^\.\\" END LOCATION TABLE$/ { skip = 0 }
  !skip { print }
' docs/tallymoor.1 >docs/tallymoor.1.new
mv docs/tallymoor.1.new docs/tallymoor.1
