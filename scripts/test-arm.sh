#!/usr/bin/env bash
# Cross-builds the static arm64 and armhf programs (presets arm64, armhf)
# and runs the end-to-end tests against each under qemu's user mode.
#
#   scripts/test-arm.sh                    both programs, built here
#   scripts/test-arm.sh ARCH               one of them (arm64 or armhf)
#   scripts/test-arm.sh ARCH PROGRAM       a program built elsewhere, such
#                                          as the one from a package
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

declare -A emulator=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
architectures=("${1:-arm64}")
[[ $# -gt 0 ]] || architectures=(arm64 armhf)
program=${2:-}
for arch in "${architectures[@]}"; do
  if [[ -z ${emulator[$arch]:-} ]]; then
    echo "test-arm.sh: no such architecture: $arch (arm64 or armhf)" >&2
    exit 1
  fi
done

# The program's command is split at blanks by the tests.
for path in "$(pwd)" "$program"; do
  if [[ "$path" == *[[:space:]]* ]]; then
    echo "test-arm.sh: this path must not hold blanks: $path" >&2
    exit 1
  fi
done

# The test binary is the one of this machine.
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target tallymoor_tests
tests=build-dev/tests/tallymoor_tests

for arch in "${architectures[@]}"; do
  if [[ -n $program ]]; then
    target=$(realpath "$program")
  else
    cmake --preset "$arch" >/dev/null
    cmake --build --preset "$arch" -j "$jobs"
    target=$(pwd)/build-$arch/tallymoor
  fi
  qemu=$(command -v "${emulator[$arch]}") || {
    echo "test-arm.sh: ${emulator[$arch]} is missing (qemu-user-static)" >&2
    exit 1
  }
  echo "test-arm.sh: $arch: $target under $qemu"
  filter=$(scripts/e2e-filter.sh "$arch" "$tests")
  TALLYMOOR_COMMAND="$qemu $target" "$tests" \
    --gtest_filter="$filter" --gtest_brief=1
done
