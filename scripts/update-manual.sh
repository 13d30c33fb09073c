#!/usr/bin/env bash
# Writes the table of Runtime error locations into docs/tallymoor.1, between
# its two marker lines, from the places the program itself has.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target manual_places >/dev/null
table=$(mktemp)
trap 'rm -f "$table"' EXIT
build/tests/manual_places >"$table"
awk -v table="$table" '
  /^\.\\" BEGIN LOCATION TABLE$/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /^\.\\" END LOCATION TABLE$/ { skip = 0 }
  !skip { print }
' docs/tallymoor.1 >docs/tallymoor.1.new
mv docs/tallymoor.1.new docs/tallymoor.1
