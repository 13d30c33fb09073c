#!/usr/bin/env bash
# Cross-builds the static arm64 and 32-bit ARM programs (presets arm64 and
# arm) and runs the end-to-end suites against each under qemu's user mode
# (scripts/run-e2e.sh), once on each CPU of the boards it serves, as
# platforms.txt lists them: the 32-bit program on the ARM926 (ARMv5TE,
# the oldest armel boards), the ARM1176 of the Pi 1 and Zero and the
# Cortex-A7 of the Pi 2; the arm64 program on the Cortex-A53 of the Pi 3
# and Zero 2, the Cortex-A72 of the Pi 4 and the Cortex-A76 of the Pi 5.
# The CPUs' runs go side by side.
#
#   scripts/test-arm.sh                    both programs, built here
#   scripts/test-arm.sh ARCH               one of them (arm64, or arm)
#   scripts/test-arm.sh ARCH PROGRAM       a program built elsewhere, such
#                                          as the one from a package
#
# ARCH may also be a Debian architecture: armhf and armel are both the
# 32-bit program.
. "$(dirname "$0")/lib.sh"

architectures=(arm64 arm)
if (($#)); then
  case $1 in
    arm64 | arm) architectures=("$1") ;;
    armhf | armel) architectures=(arm) ;;
    *) fail "no such architecture: $1 (arm64, or arm: armhf, armel)" ;;
  esac
fi
program=${2:-}

for arch in "${architectures[@]}"; do
  target=$program
  if [[ -z $target ]]; then
    build "$arch"
    target=build-$arch/tallymoor
  fi
  IFS=, read -ra cpus <<<"$(platform_field "$arch" cpus)"
  for cpu in "${cpus[@]}"; do
    stage "$arch on $cpu" scripts/run-e2e.sh "$arch:$cpu" "$target"
  done
done
# The test binary, built once before the runs that share it.
build dev tallymoor_tests >/dev/null
run_stages
