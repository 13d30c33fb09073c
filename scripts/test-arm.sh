#!/usr/bin/env bash
# Cross-builds the static arm64 and 32-bit ARM programs (presets arm64 and
# arm), and any other program platforms.txt runs under qemu's user mode,
# and runs the end-to-end suites against each (scripts/run-e2e.sh), once
# on each CPU of the boards it serves, as platforms.txt lists them: the
# 32-bit program on the ARM926 (ARMv5TE, the oldest armel boards), the
# ARM1176 of the Pi 1 and Zero and the Cortex-A7 of the Pi 2; the arm64
# program on the Cortex-A53 of the Pi 3 and Zero 2, the Cortex-A72 of the
# Pi 4 and the Cortex-A76 of the Pi 5.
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

# Every platform of platforms.txt whose program runs under qemu.
architectures=()
for platform in $(platforms); do
  [[ $(platform_field "$platform" launch) != qemu-* ]] || architectures+=("$platform")
done
if (($#)); then
  arch=$1
  [[ " ${architectures[*]} " == *" $arch "* ]] || arch=$(package_platform "deb-$1")
  [[ " ${architectures[*]} " == *" $arch "* ]] || fail "$1 does not run under qemu"
  architectures=("$arch")
fi
program=${2:-}

for arch in "${architectures[@]}"; do
  target=$program
  if [[ -z $target ]]; then
    preset=$(platform_field "$arch" preset)
    build "$preset"
    target=$(build_dir "$preset")/tallymoor
  fi
  IFS=, read -ra cpus <<<"$(platform_field "$arch" cpus)"
  for cpu in "${cpus[@]}"; do
    stage "$arch on $cpu" scripts/run-e2e.sh "$arch:$cpu" "$target"
  done
done
# The test binary, built once before the runs that share it.
build dev tallymoor_tests >/dev/null
run_stages
