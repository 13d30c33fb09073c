#!/usr/bin/env bash
# Installs what is missing (scripts/install-missing.sh), builds tallymoor
# and runs every test: the developer build, where a warning is an error,
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzzers, and the Windows, DOS and ARM programs under wine, DOSBox and
# qemu (each runs the shared end-to-end suites through scripts/run-e2e.sh).
# Every stage runs, whether one before it failed or not; the last line
# says how many passed and failed, after the names of those that failed,
# and the status is 1 when one did.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

passed=0
failed=()
stage() {  # NAME COMMAND...: one stage, counted
  local name=$1
  shift
  echo "test.sh: $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "test.sh: FAILED: $name" >&2
    failed+=("$name")
  fi
}
cross_link_graph() {  # PRESET NM: built first, should the stage that
  # builds it have stopped early
  cmake --preset "$1" >/dev/null &&
    cmake --build --preset "$1" -j "$jobs" >/dev/null &&
    scripts/link-graph.sh "build-$1" "${@:2}"
}
build_and_test() {  # PRESET
  cmake --preset "$1" >/dev/null &&
    cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

# apt's and dpkg's output goes to a log, shown only when they fail.
stage "install what is missing" scripts/install-missing.sh
# The layers of src/ include only those below them.
stage "include graph" scripts/include-graph.sh
stage "dev build and tests" build_and_test dev
stage "asan build and tests" build_and_test asan
# No library needs one above it.
stage "link graph (dev)" scripts/link-graph.sh build-dev
# The example game in Debian's FBB, two players over telnet (root).
stage "FBB example game" scripts/test-fbb.sh build-dev/tallymoor
# About a minute of fuzzing from the committed seeds.
stage "fuzzing" scripts/fuzz.sh
# Both tallymoor.exe under wine: imports, end-to-end and Windows-only cases.
stage "Windows under wine" scripts/test-windows.sh
# TALLYMOR.COM under DOSBox: end-to-end, DOS-only cases, differential.
stage "DOS under DOSBox" scripts/test-dos.sh
# The arm64 and 32-bit ARM programs under qemu, on the Pis' CPUs.
stage "ARM under qemu" scripts/test-arm.sh
# The cross builds' libraries keep the same ladder.
stage "link graph (windows)" cross_link_graph windows x86_64-w64-mingw32-nm
stage "link graph (windows32)" cross_link_graph windows32 i686-w64-mingw32-nm
stage "link graph (dos)" cross_link_graph dos

for name in "${failed[@]}"; do echo "test.sh: failed: $name"; done
echo "${passed} passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
