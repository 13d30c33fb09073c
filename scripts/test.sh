#!/usr/bin/env bash
# Installs what is missing (scripts/install-missing.sh), builds tallymoor
# and runs every test: the developer build, where a warning is an error,
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzzers, and the Windows, DOS and ARM programs under wine, DOSBox and
# qemu (each runs the shared end-to-end suites through scripts/run-e2e.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-missing.sh
scripts/include-graph.sh  # the layers of src/ include only those below them
for preset in dev asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
scripts/link-graph.sh build-dev  # no library needs one above it
scripts/test-fbb.sh build-dev/tallymoor  # the example game in Debian's FBB, two players over telnet (root)
scripts/fuzz.sh  # about a minute of fuzzing from the committed seeds
scripts/test-windows.sh  # both tallymoor.exe under wine: imports, end-to-end and Windows-only cases
scripts/test-dos.sh  # TALLYMOR.COM under DOSBox: end-to-end, DOS-only cases, differential
scripts/test-arm.sh  # the arm64 and 32-bit ARM programs under qemu, on the Pis' CPUs: end-to-end cases
# The cross builds' libraries keep the same ladder.
scripts/link-graph.sh build-windows x86_64-w64-mingw32-nm
scripts/link-graph.sh build-windows32 i686-w64-mingw32-nm
scripts/link-graph.sh build-dos
