#!/usr/bin/env bash
# Builds tallymoor and runs every test: the release build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for preset in default asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
scripts/fuzz.sh  # about a minute of fuzzing from the committed seeds
scripts/test-windows.sh  # tallymoor.exe under wine: end-to-end and Windows-only cases
scripts/test-dos.sh  # TALLYMOR.COM under DOSBox: end-to-end, DOS-only cases, differential
