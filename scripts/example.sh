#!/usr/bin/env bash
# Builds tallymoor alone (no tests, so no GoogleTest: a C++ compiler, CMake
# and make are all it needs) in build-example/ and files the bundled example
# report file into a copy of the bundled FBB directory, then shows what each
# score file holds now.
. "$(dirname "$0")/lib.sh"
cmake --preset default -B build-example -DTALLYMOOR_TESTS=OFF >/dev/null
cmake --build build-example --target tallymoor -j "$jobs" >/dev/null

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
cp -R examples/fbb "$work/fbb"
cp examples/report.txt "$work/report.txt"

echo "Before: $(ls "$work/fbb" | tr '\n' ' ')"
status=0
FBB="$work/fbb" build-example/tallymoor "$work/report.txt" || status=$?
echo "tallymoor ended with exit status $status"
for file in "$work"/fbb/*; do
  if ! cmp -s "$file" "examples/fbb/$(basename "$file")" 2>/dev/null; then
    echo
    echo "== $(basename "$file") (CR LF shown as line ends, Ctrl-Z as ^Z)"
    sed -e 's/\r$//' -e 's/\x1a/^Z/g' "$file"
  fi
done
exit "$status"
