#!/usr/bin/env bash
# Cross-builds the static arm64 and 32-bit ARM programs (presets arm64 and
# arm) and runs the end-to-end suites against each under qemu's user mode
# (scripts/run-e2e.sh), on the CPUs of the boards each serves: the 32-bit
# program on the ARM926 (ARMv5TE, the oldest armel boards), the ARM1176 of
# the Pi 1 and Zero and the Cortex-A7 of the Pi 2; the arm64 program on the
# Cortex-A53 of the Pi 3 and Zero 2, the Cortex-A72 of the Pi 4 and the
# Cortex-A76 of the Pi 5.
#
#   scripts/test-arm.sh                    both programs, built here
#   scripts/test-arm.sh ARCH               one of them (arm64, or arm)
#   scripts/test-arm.sh ARCH PROGRAM       a program built elsewhere, such
#                                          as the one from a package
#
# ARCH may also be a Debian architecture: armhf and armel are both the
# 32-bit program.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

declare -A cpus=([arm64]="cortex-a53 cortex-a72 cortex-a76"
  [arm]="arm926 arm1176 cortex-a7")
architectures=("${1:-arm64}")
[[ $# -gt 0 ]] || architectures=(arm64 arm)
[[ ${architectures[0]} != armhf && ${architectures[0]} != armel ]] ||
  architectures=(arm)
program=${2:-}
for arch in "${architectures[@]}"; do
  if [[ -z ${cpus[$arch]:-} ]]; then
    echo "test-arm.sh: no such architecture: $arch (arm64, or arm: armhf, armel)" >&2
    exit 1
  fi
done

for arch in "${architectures[@]}"; do
  target=$program
  if [[ -z $target ]]; then
    cmake --preset "$arch" >/dev/null
    cmake --build --preset "$arch" -j "$jobs"
    target=build-$arch/tallymoor
  fi
  for cpu in ${cpus[$arch]}; do
    scripts/run-e2e.sh "$arch:$cpu" "$target"
  done
done
