#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the fuzz preset, build-fuzz/) and
# runs each from its committed seed corpus for a bounded time, about a
# minute together. FUZZ_SECONDS sets the time per target.
. "$(dirname "$0")/lib.sh"
seconds=${FUZZ_SECONDS:-30}

build fuzz

for target in read_rules filing; do
  work=$(mktemp -d)
  # New inputs go to the scratch corpus, never into the committed seeds.
  build-fuzz/tests/fuzz/${target}_fuzzer -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/"${target}"- \
    "$work" tests/fuzz/corpus/"$target" >"$work.log" 2>&1 || {
    tail -n 40 "$work.log"
    echo "fuzz: ${target}_fuzzer failed; the input is in build-fuzz/${target}-*" >&2
    rm -rf "$work" "$work.log"
    exit 1
  }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log")
  echo "fuzz: ${target}_fuzzer: ${runs} executions in ${seconds} s, no rule broken"
  rm -rf "$work" "$work.log"
done
