# lib.sh: what the scripts and the benchmarks share. Sourced, never run:
#
#   . "$(dirname "$0")/lib.sh"          (bench/: "$(dirname "$0")/../scripts/lib.sh")
#
# It sets bash's strict mode, moves to the top of the checkout and sets
#   root     that folder
#   me       the script's name, which begins each of its messages
#   jobs     how many compile jobs a build runs at once: TALLYMOOR_JOBS,
#            else one per CPU
#   version  the release's version: project(... VERSION ...) in
#            CMakeLists.txt, the one place it is written
set -euo pipefail
me=${0##*/}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${TALLYMOOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(sed -n 's/^project(tallymoor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)

fail() {  # MESSAGE...: says why on standard error and ends the script
  echo "$me: $*" >&2
  exit 1
}
[[ -n $version ]] || fail "no version in CMakeLists.txt's project()"

# Commands run when the script ends, last added first; at_exit instead of
# trap ... EXIT, so that one never replaces another.
exit_commands=()
at_exit() {  # COMMAND: run when the script ends, however it ends
  exit_commands=("$1" "${exit_commands[@]}")
}
run_exit_commands() {
  local status=$? command
  for command in "${exit_commands[@]}"; do eval "$command" || status=1; done
  exit "$status"
}
trap run_exit_commands EXIT

# The one rule for what a check needs and lacks (a tool, root, a file):
# the script skips the check with a message, except under CI (CI set),
# where every check must run and the lack is a failure.
lacking() {  # WHAT: returns 1 after the message; under CI ends the script
  [[ -z ${CI:-} ]] || fail "$1; under CI every check runs"
  echo "$me: SKIPPED: $1" >&2
  return 1
}
need() {  # COMMAND PACKAGE: returns 1 after the message when it is missing
  command -v "$1" >/dev/null && return 0
  lacking "$1 is missing (apt-get install $2)"
}

# The folder of a preset's build (its binaryDir in CMakePresets.json).
build_dir() {  # PRESET
  case $1 in
    default) echo build ;;
    package) echo build-pkg ;;
    package-*) echo "build-pkg-${1#package-}" ;;
    *) echo "build-$1" ;;
  esac
}
# Configures and builds a preset (only TARGETS, when named), under a lock
# of its build folder: scripts started at once build it once, one after
# the other, never two builds in one folder.
build() {  # PRESET [TARGET...]
  local preset=$1 dir targets=()
  shift
  (($# == 0)) || targets=(--target "$@")
  dir=$(build_dir "$preset")
  mkdir -p "$dir"
  (
    flock 9
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
  ) 9>"$dir/.build.lock"
}

# The one way to start an emulator's set-up (a wine server, wineboot, a
# DOSBox or qemu session): with a deadline, its output in a log, and its
# status kept. Whenever it fails, the log is shown and the status
# returned: nothing an emulator says about a failed start is thrown away.
emulate() {  # SECONDS COMMAND...
  local seconds=$1 log status=0
  shift
  log=$(mktemp)
  timeout -k 30 "$seconds" "$@" </dev/null >"$log" 2>&1 || status=$?
  if ((status)); then
    echo "$me: status $status from: $*" >&2
    cat "$log" >&2
  fi
  rm -f "$log"
  return "$status"
}
# A test binary's whole run under an emulator, its output shown as it
# comes: bounded, should a test wait where no test's own deadline reaches
# (TALLYMOOR_E2E_TIMEOUT seconds, half an hour by default).
bounded() {  # COMMAND...
  timeout -k 30 "${TALLYMOOR_E2E_TIMEOUT:-1800}" "$@"
}

# Wine for one Windows, VARIANT win64 or win32: a prefix of its own in the
# build folder of its preset (a 32-bit Windows for win32), no debug
# chatter, no offer to install Mono or Gecko, which nothing here needs, and
# one persistent wine server for the prefix that lives until the script
# that started it ends. Without it each wine would start a server that
# ends two seconds after its last client, and a run that connects while
# it closes fails ("recvmsg: Connection reset by peer"). A script run by
# one that started the server (TALLYMOOR_WINESERVER) uses that one.
wine_start() {  # VARIANT
  export WINEPREFIX=$root/$(build_dir "$(platform_field "$1" preset)")/wineprefix
  export WINEARCH=$1
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # wine finds its server under TMPDIR; a client that looks elsewhere
  # starts one of its own.
  export TMPDIR=${TMPDIR:-/tmp}
  [[ ${TALLYMOOR_WINESERVER:-} != "$WINEPREFIX" ]] || return 0
  # The server starts in the prefix: it must exist first.
  mkdir -p "$WINEPREFIX"
  local status=0
  emulate 60 wineserver -p || status=$?
  if ((status == 2)); then
    # A server another wine left, which may be ending: ours replaces it.
    echo "$me: a wine server of $WINEPREFIX was running: replaced by a persistent one"
    emulate 60 wineserver -k
    emulate 60 wineserver -w
    emulate 60 wineserver -p
  elif ((status)); then
    fail "the wine server of $WINEPREFIX did not start"
  fi
  export TALLYMOOR_WINESERVER=$WINEPREFIX
  at_exit wine_stop
  # The prefix's set-up: slow the first time, then quick.
  emulate 600 wine wineboot --init || fail "wineboot did not set up $WINEPREFIX"
}
# Ends the server wine_start started, and fails if it was gone already: a
# server that ended during the runs is a fault to see, not to hide.
wine_stop() {
  [[ ${TALLYMOOR_WINESERVER:-} == "${WINEPREFIX:-}" ]] || return 0
  unset TALLYMOOR_WINESERVER
  emulate 60 wineserver -k || {
    echo "$me: the wine server of $WINEPREFIX had ended before the script" >&2
    return 1
  }
  emulate 60 wineserver -w
}

# The median of the numbers on standard input; fails on none.
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit 1
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The median over the rounds of one time against another, each pair of
# times from the same round (two lists of times, one a round, blank-separated).
paired_ratio() {  # TIMES OTHER_TIMES
  paste <(tr ' ' '\n' <<<"$1" | awk 'NF') <(tr ' ' '\n' <<<"$2" | awk 'NF') |
    awk 'NF == 2 { print $1 / $2 }' | median | xargs printf '%.3f'
}
# The median time in seconds of a command in a hyperfine CSV file.
median_of() {  # CSV COMMAND_NAME
  awk -F, -v name="$2" '$1 == name { print $4 }' "$1"
}

# A field of a platform's row in platforms.txt: preset, toolchain,
# launch, e2e, packages or cpus (lists comma-separated).
platform_field() {  # PLATFORM FIELD
  local field
  case $2 in
    preset) field=2 ;; toolchain) field=3 ;; launch) field=4 ;; e2e) field=5 ;;
    packages) field=6 ;; cpus) field=7 ;;
    *) fail "platforms.txt has no field $2" ;;
  esac
  awk -v name="$1" -v field="$field" '$1 == name { print $field; found = 1 }
    END { exit !found }' "$root/platforms.txt" ||
    fail "platforms.txt has no platform $1"
}
# Every platform of platforms.txt.
platforms() {
  awk '!/^#/ && NF { print $1 }' "$root/platforms.txt"
}
# The platform of platforms.txt whose program a package carries.
package_platform() {  # PACKAGE
  awk -v package="$1" '!/^#/ && ("," $6 ",") ~ ("," package ",") { print $1; found = 1 }
    END { exit !found }' "$root/platforms.txt" || fail "no platform has a package $1"
}
# The preset that builds a package of platforms.txt (deb-ARCH, zip-NAME).
package_preset() {  # PACKAGE
  case $1 in
    deb-amd64) echo package ;;
    deb-*) echo "package-${1#deb-}" ;;
    zip-win64) echo package-windows ;;
    zip-win32) echo package-windows32 ;;
    zip-dos) echo dos ;;
    *) fail "no preset builds $1" ;;
  esac
}

# Stages side by side: stage NAME COMMAND... adds one, run_stages starts
# all those added at once and shows each one's output whole when it ends,
# with its time. The names of those that passed and failed are added to
# passed and failed; run_stages returns 1 when one failed.
stage_names=() stage_commands=() passed=() failed=()
stage() {  # NAME COMMAND...
  local command
  stage_names+=("$1")
  shift
  printf -v command '%q ' "$@"
  stage_commands+=("$command")
}
run_stages() {
  local logs i pid status=0 each=$jobs
  local -A index=() started=()
  logs=$(mktemp -d)
  # A third of the CPUs each: builds side by side share them, and memory.
  ((${#stage_names[@]} < 2)) || each=$((($(nproc 2>/dev/null || echo 2) + 2) / 3))
  for i in "${!stage_names[@]}"; do
    echo "$me: started: ${stage_names[i]}"
    (
      jobs=$each
      export TALLYMOOR_JOBS=$each
      eval "${stage_commands[i]}"
    ) </dev/null >"$logs/$i" 2>&1 &
    index[$!]=$i
    started[$i]=$SECONDS
  done
  # Each stage as it ends: a pid that is gone has ended, and wait gives
  # its status (wait -n can lose the status of a job that ended early).
  while ((${#index[@]})); do
    for pid in "${!index[@]}"; do
      ! kill -0 "$pid" 2>/dev/null || continue
      status=0
      wait "$pid" || status=$?
      i=${index[$pid]}
      unset "index[$pid]"
      cat "$logs/$i"
      if ((status == 0)); then
        passed+=("${stage_names[i]}")
        echo "$me: passed: ${stage_names[i]} ($((SECONDS - started[$i])) s)"
      else
        failed+=("${stage_names[i]}")
        echo "$me: FAILED: ${stage_names[i]} ($((SECONDS - started[$i])) s," \
          "status $status)" >&2
      fi
    done
    ((${#index[@]} == 0)) || sleep 1
  done
  rm -rf "$logs"
  stage_names=() stage_commands=()
  ((${#failed[@]} == 0))
}
