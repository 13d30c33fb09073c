#!/usr/bin/env bash
# Prints, for each of the project's libraries in a build and for the
# program's own objects (main, and on DOS its stops for want of memory),
# what it needs a symbol from, read off the built files with nm, and fails
# when a library needs one that is not below it in scripts/layers.txt, or
# is in no layer there. The program's objects are linked first and whole,
# so a library may call into them as a start-up calls main: those needs
# are shown and not counted. A need that no file of the build meets is shown
# as "outside" (the C library, or on DOS the linker script's symbols).
#
#   scripts/link-graph.sh [BUILD_DIR [NM]]    (build-dev and nm by default;
#                                              a cross build's own nm, such
#                                              as x86_64-w64-mingw32-nm)
. "$(dirname "$0")/lib.sh"
build=${1:-build-dev}
nm_tool=${2:-nm}
# 32-bit Windows names every symbol with a leading underscore.
demangle=
[[ $nm_tool != i686-* ]] || demangle=--strip-underscore
shopt -s nullglob
libraries=("$build"/libtallymoor_*.a)
((${#libraries[@]})) || fail "no libtallymoor_*.a in $build: build it first"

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

# Each library's place from the bottom, as scripts/layers.txt gives it.
layers=$(awk '!/^#/ && NF { printf "%s ", $1 }' scripts/layers.txt)
symbols | awk -v layers="$layers" '
  BEGIN { n = split(layers, layer, " "); for (i = 1; i <= n; i++) rank[layer[i]] = i; n = 0 }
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
    bad = 0
    for (a in libs) if (a != "tallymoor" && !(a in rank)) {
      print "link-graph.sh: " a " is in no layer of scripts/layers.txt" > "/dev/stderr"
      bad = 1
    }
    for (key in reach) {
      split(key, k, SUBSEP)
      if ((k[1] in rank) && (k[2] in rank) && rank[k[2]] >= rank[k[1]]) {
        print "link-graph.sh: " k[1] " needs " k[2] " (" example[key] \
          "), which is not below it" > "/dev/stderr"
        bad = 1
      }
    }
    exit bad
  }' | sort | { c++filt -p $demangle 2>/dev/null || cat; }
