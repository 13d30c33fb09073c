#!/usr/bin/env bash
# Cross-builds the static arm64 and armhf programs (presets arm64, armhf)
# and runs the end-to-end suites against each under qemu's user mode
# (scripts/run-e2e.sh).
#
#   scripts/test-arm.sh                    both programs, built here
#   scripts/test-arm.sh ARCH               one of them (arm64 or armhf)
#   scripts/test-arm.sh ARCH PROGRAM       a program built elsewhere, such
#                                          as the one from a package
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

architectures=("${1:-arm64}")
[[ $# -gt 0 ]] || architectures=(arm64 armhf)
program=${2:-}
for arch in "${architectures[@]}"; do
  if [[ $arch != arm64 && $arch != armhf ]]; then
    echo "test-arm.sh: no such architecture: $arch (arm64 or armhf)" >&2
    exit 1
  fi
done

for arch in "${architectures[@]}"; do
  if [[ -n $program ]]; then
    scripts/run-e2e.sh "$arch" "$program"
  else
    cmake --preset "$arch" >/dev/null
    cmake --build --preset "$arch" -j "$jobs"
    scripts/run-e2e.sh "$arch" "build-$arch/tallymoor"
  fi
done
