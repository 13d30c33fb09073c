#!/usr/bin/env bash
# check-imports.sh EXE...: lists what each Windows program imports
# (objdump -p) and fails on an import that Windows XP SP3 lacks: a DLL other
# than kernel32, user32 and msvcrt, or a function that
# packaging/windows-xp-imports.txt does not list.
set -euo pipefail
cd "$(dirname "$0")/.."
(($#)) || { echo "usage: check-imports.sh EXE..." >&2; exit 1; }
list=packaging/windows-xp-imports.txt
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)

failed=0
for exe in "$@"; do
  # The import tables: a "DLL Name:" line, then one line per function
  # (address, hint, name) up to the blank line that ends the DLL.
  imports=$("$objdump" -p "$exe" | awk '
    /^\tDLL Name:/ { dll = tolower($3); next }
    /^\tvma:/ { next }
    dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF; next }
    /^$/ { dll = "" }')
  [[ -n $imports ]] || { echo "check-imports.sh: $exe imports nothing?" >&2; exit 1; }
  count=0 missing=()
  while read -r dll function; do
    count=$((count + 1))
    grep -v '^#' "$list" | grep -qx "$dll *$function" || missing+=("$dll $function")
  done <<<"$imports"
  dlls=$(cut -d' ' -f1 <<<"$imports" | sort | uniq -c | awk '{printf " %s (%d)", $2, $1}')
  if ((${#missing[@]})); then
    echo "check-imports.sh: $exe: ${#missing[@]} of $count imports are not" \
      "known to be in Windows XP SP3:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    failed=1
  else
    echo "check-imports.sh: $exe: all $count imports are in Windows XP SP3:$dlls"
  fi
done
exit "$failed"
