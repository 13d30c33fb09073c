#!/usr/bin/env bash
# Installs what is missing (scripts/install-missing.sh), builds tallymoor
# and runs every test: the developer build, where a warning is an error,
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzzers, and the Windows, DOS and ARM programs under wine, DOSBox and
# qemu (each runs the shared end-to-end suites through scripts/run-e2e.sh),
# the DOS program on FreeDOS and the example pipeline under power cuts.
# After the installation every stage runs at once, side by side, whether
# one failed or not; each stage's output is shown whole when it ends. The
# last line says how many passed and failed, after the names of those
# that failed, and the status is 1 when one did.
. "$(dirname "$0")/lib.sh"

build_and_test() {  # PRESET
  build "$1" && ctest --preset "$1" -j "$jobs"
}
cross_link_graph() {  # PRESET [NM]
  build "$1" >/dev/null && scripts/link-graph.sh "$(build_dir "$1")" "${@:2}"
}

# apt's and dpkg's output goes to a log, shown only when they fail.
stage "install what is missing" scripts/install-missing.sh
run_stages || true

# One line a stage. The builds they share are made once, under a lock
# (scripts/lib.sh, build).
stage "include graph" scripts/include-graph.sh
stage "dev build and tests" build_and_test dev
stage "asan build and tests" build_and_test asan
stage "link graph (dev)" cross_link_graph dev
stage "link graph (windows)" cross_link_graph windows x86_64-w64-mingw32-nm
stage "link graph (windows32)" cross_link_graph windows32 i686-w64-mingw32-nm
stage "link graph (dos)" cross_link_graph dos
# The example game in Debian's FBB, two players over telnet (root).
stage "FBB example game" scripts/test-fbb.sh
# About a minute of fuzzing from the committed seeds.
stage "fuzzing" scripts/fuzz.sh
# Both tallymoor.exe under wine: imports, end-to-end and Windows-only cases.
stage "Windows under wine" scripts/test-windows.sh
# TALLYMOR.COM under DOSBox: end-to-end, DOS-only cases, differential.
stage "DOS under DOSBox" scripts/test-dos.sh
# The arm64 and 32-bit ARM programs under qemu, on the Pis' CPUs.
stage "ARM under qemu" scripts/test-arm.sh
# TALLYMOR.COM on a real DOS kernel: FreeDOS machines under qemu.
stage "FreeDOS under qemu" scripts/test-freedos.sh
# The example pipeline cut off by power cuts on a real Linux kernel.
stage "power cuts under qemu" scripts/test-power-cut.sh
run_stages || true

for name in "${failed[@]}"; do echo "$me: failed: $name"; done
echo "${#passed[@]} passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
