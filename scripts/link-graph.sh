#!/usr/bin/env bash
# Prints, for each of the project's libraries in a build and for the
# program's own objects (main, and on DOS its stops for want of memory),
# what it needs a symbol from, read off the built files with nm, and fails
# when the libraries' needs form a cycle: each library must link below all
# it needs. The program's objects are linked first and whole, so a library
# may call into them as a start-up calls main: those needs are shown and
# not counted as a cycle. A need that no file of the build meets is shown
# as "outside" (the C library, or on DOS the linker script's symbols).
#
#   scripts/link-graph.sh [BUILD_DIR [NM]]    (build-dev and nm by default;
#                                              a cross build's own nm, such
#                                              as x86_64-w64-mingw32-nm)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-dev}
nm_tool=${2:-nm}
# 32-bit Windows names every symbol with a leading underscore.
demangle=
[[ $nm_tool != i686-* ]] || demangle=--strip-underscore
shopt -s nullglob
libraries=("$build"/libtallymoor_*.a)
if [[ ${#libraries[@]} -eq 0 ]]; then
  echo "link-graph.sh: no libtallymoor_*.a in $build: build it first" >&2
  exit 1
fi

# The objects of the program itself, not in any library.
program=()
if [[ -d $build/CMakeFiles/tallymoor.dir ]]; then
  mapfile -t program < <(find "$build/CMakeFiles/tallymoor.dir" \
    -name '*.o' -o -name '*.obj' | sort)
fi

# One line per symbol: "def PART SYMBOL" or "use PART SYMBOL".
part_symbols() {
  local name=$1 file
  shift
  for file in "$@"; do
    "$nm_tool" -g --defined-only "$file" |
      awk -v lib="$name" 'NF == 3 && $2 ~ /^[BDGRSTVWiu]$/ {print "def", lib, $3}'
    "$nm_tool" -u "$file" |
      awk -v lib="$name" 'NF == 2 && $1 == "U" {print "use", lib, $2}'
  done
}
symbols() {
  local library name
  for library in "${libraries[@]}"; do
    name=$(basename "$library" .a)
    part_symbols "${name#lib}" "$library"
  done
  ((${#program[@]} == 0)) || part_symbols tallymoor "${program[@]}"
}

symbols | awk '
  $1 == "def" { owner[$3] = owner[$3] " " $2; own[$2 SUBSEP $3] = 1; libs[$2] = 1; next }
  { uses[++n] = $2 SUBSEP $3; libs[$2] = 1 }
  END {
    for (i = 1; i <= n; i++) {
      split(uses[i], u, SUBSEP)
      if ((u[1] SUBSEP u[2]) in own) continue
      if (!(u[2] in owner)) owner[u[2]] = " outside"
      m = split(owner[u[2]], from, " ")
      for (j = 1; j <= m; j++) {
        if (from[j] == u[1]) continue
        key = u[1] SUBSEP from[j]
        if (!(key in count)) example[key] = u[2]
        count[key]++
        if (from[j] != "tallymoor" && from[j] != "outside") reach[key] = 1
      }
    }
    for (a in libs) {
      line = ""
      for (key in count) {
        split(key, k, SUBSEP)
        if (k[1] == a) line = line " " k[2] " (" count[key] ", e.g. " example[key] ")"
      }
      print a " ->" (line == "" ? " (nothing)" : line)
    }
    # Every library each reaches, through any number of arrows.
    for (via in libs) for (a in libs) for (b in libs)
      if (((a SUBSEP via) in reach) && ((via SUBSEP b) in reach)) reach[a SUBSEP b] = 1
    cycle = 0
    for (a in libs) if ((a SUBSEP a) in reach) {
      print "link-graph.sh: " a " needs itself through a cycle" > "/dev/stderr"
      cycle = 1
    }
    exit cycle
  }' | sort | { c++filt -p $demangle 2>/dev/null || cat; }
