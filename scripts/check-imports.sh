#!/usr/bin/env bash
# check-imports.sh EXE...: checks that each Windows program starts on the
# oldest Windows and the oldest CPU the README promises, by what objdump
# shows of it:
# - its imports (objdump -p): no DLL other than kernel32, user32 and
#   msvcrt, and no function that packaging/windows-xp-imports.txt does not
#   list for its architecture (an x64-only one fails in a 32-bit program);
# - its PE subsystem version, which Windows checks before it starts the
#   program: at most 5.01 (XP) for 32-bit, 5.02 (XP x64) for 64-bit;
# - every instruction of its code (objdump -d), start-up and libraries
#   included, against packaging/cpu-instructions.txt: an i686 for 32-bit,
#   the first x86-64 CPUs for 64-bit, the floors the README names.
#
# The instructions are told apart from the data in the code by the
# program's symbols. A stripped program (that of a zip) is named as
# STRIPPED=UNSTRIPPED: its code must be the unstripped build's, byte for
# byte, and the instructions are read from that one.
. "$(dirname "$0")/lib.sh"
(($#)) || fail "usage: check-imports.sh EXE[=UNSTRIPPED]..."
list=packaging/windows-xp-imports.txt
instructions=packaging/cpu-instructions.txt
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)

# The README names the floors this checks; the two must not drift apart.
readme=$(tr -s ' \n' '  ' <README.md)
[[ $readme == *"needs an i686 CPU"* && $readme == *"any x86-64 CPU"* ]] || {
  echo "check-imports.sh: README.md no longer names the i686 and x86-64" \
    "floors that $instructions holds" >&2
  exit 1
}

failed=0
for argument in "$@"; do
  exe=${argument%%=*} code=${argument#*=}
  format=$("$objdump" -f "$exe" | sed -n 's/.*file format //p')
  case $format in
    pei-i386) arch=x86 floor=i686 max_subsystem=501 suffixes='[bwl]$'
      registers='%(mm[0-7]|xmm|ymm|zmm|k[0-7])' ;;
    pei-x86-64) arch=x64 floor=x86-64 max_subsystem=502 suffixes='[bwlq]$'
      registers='%(ymm|zmm|k[0-7])' ;;
    *) echo "check-imports.sh: $exe is no Windows program ($format)" >&2; exit 1 ;;
  esac
  headers=$("$objdump" -p "$exe")

  # The import tables: a "DLL Name:" line, then one line per function
  # (address, hint, name) up to the blank line that ends the DLL.
  imports=$(awk '
    /^\tDLL Name:/ { dll = tolower($3); next }
    /^\tvma:/ { next }
    dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF; next }
    /^$/ { dll = "" }' <<<"$headers")
  [[ -n $imports ]] || { echo "check-imports.sh: $exe imports nothing?" >&2; exit 1; }
  # The functions this architecture's Windows XP has: every line, less
  # those of the other architecture.
  known=$(grep -v '^#' "$list" | awk -v arch="$arch" 'NF == 2 || $3 == arch { print $1, $2 }')
  count=0 missing=()
  while read -r dll function; do
    count=$((count + 1))
    grep -qx "$dll $function" <<<"$known" || missing+=("$dll $function")
  done <<<"$imports"
  dlls=$(cut -d' ' -f1 <<<"$imports" | sort | uniq -c | awk '{printf " %s (%d)", $2, $1}')
  if ((${#missing[@]})); then
    echo "check-imports.sh: $exe: ${#missing[@]} of $count imports are not" \
      "known to be in Windows XP SP3 ($arch):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    failed=1
  else
    echo "check-imports.sh: $exe: all $count imports are in Windows XP ($arch):$dlls"
  fi

  major=$(awk '$1 == "MajorSubsystemVersion" { print $2 }' <<<"$headers")
  minor=$(awk '$1 == "MinorSubsystemVersion" { print $2 }' <<<"$headers")
  subsystem=$(printf '%d.%02d' "$major" "$minor")
  if ((major * 100 + minor > max_subsystem)); then
    echo "check-imports.sh: $exe: subsystem version $subsystem is newer than" \
      "Windows XP's $((max_subsystem / 100)).0$((max_subsystem % 100))" >&2
    failed=1
  else
    echo "check-imports.sh: $exe: subsystem version $subsystem, at most" \
      "$((max_subsystem / 100)).0$((max_subsystem % 100))"
  fi

  # The code sections, in the program and in the one its symbols come from.
  sections=$("$objdump" -h "$exe" | awk '/^ *[0-9]+ / { name = $2 } /CODE/ { print name }')
  if [[ $code != "$exe" ]]; then
    for section in $sections; do
      if ! cmp -s <("$objdump" -s -j "$section" "$exe" | tail -n +5) \
        <("$objdump" -s -j "$section" "$code" | tail -n +5); then
        echo "check-imports.sh: $exe: its $section is not that of $code" >&2
        exit 1
      fi
    done
  fi
  if "$objdump" -t "$code" | grep -q '^no symbols'; then
    echo "check-imports.sh: $code has no symbols to tell its code from its" \
      "data: name it as $code=UNSTRIPPED" >&2
    exit 1
  fi

  # Every instruction: its mnemonic (prefixes dropped, then a size suffix
  # when the bare name is listed) must be the floor's, and no operand may
  # name a register the floor lacks.
  beyond=$("$objdump" -d --no-show-raw-insn "$code" | awk -v list="$instructions" \
    -v floor="$floor" -v suffixes="$suffixes" -v registers="$registers" '
    FILENAME == list {
      if ($0 ~ /^#/ || NF == 0) next
      if ($1 == "both" || $1 == floor) { for (i = 2; i <= NF; i++) ok[$i] = 1 }
      else if ($1 == "allow-in") okin[$2, $3] = 1
      else if ($1 == "data") { for (i = 2; i <= NF; i++) data[$i] = 1 }
      next
    }
    /^[0-9a-f]+ <.*>:$/ { symbol = substr($2, 2, length($2) - 3); next }
    /^ *[0-9a-f]+:\t/ {
      if (symbol in data) next
      checked++
      text = $0
      sub(/^[^\t]*\t/, "", text)
      sub(/ *<[^>]*>$/, "", text)
      sub(/ *#.*$/, "", text)
      count = split(text, word, " ")
      for (i = 1; i <= count && word[i] ~ /^(rep|repz|repe|repnz|repne|lock|data16|data32|addr16|addr32|cs|ds|es|ss|fs|gs|notrack|bnd|rex(\.[WRXB]+)?)$/; i++) ;
      mnemonic = word[i]
      operands = ""
      for (i++; i <= count; i++) operands = operands word[i]
      bare = mnemonic
      if (!(bare in ok) && bare ~ suffixes) bare = substr(bare, 1, length(bare) - 1)
      allowed = ((bare in ok) || ((mnemonic, symbol) in okin)) && operands !~ registers
      if (!allowed) print symbol ": " text
    }
    END { print "checked", checked + 0 }' "$instructions" - | sort | uniq -c)
  total=$(awk '$2 == "checked" { print $3 }' <<<"$beyond")
  beyond=$(grep -v '^ *1 checked ' <<<"$beyond" || true)
  if [[ -n $beyond ]]; then
    echo "check-imports.sh: $exe: instructions an $floor may lack:" >&2
    printf '%s\n' "$beyond" >&2
    failed=1
  else
    from=
    [[ $code == "$exe" ]] || from=" (read from $code)"
    echo "check-imports.sh: $exe: all $total instructions of its code run on an $floor$from"
  fi
done
exit "$failed"
