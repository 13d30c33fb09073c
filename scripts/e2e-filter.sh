#!/usr/bin/env bash
# Prints the --gtest_filter value that runs the end-to-end suites of
# tests/e2e_suites.txt for one platform, less that platform's skips.
# Fails when the list names a suite the test binary (given as $2) lacks.
. "$(dirname "$0")/lib.sh"
platform=${1:?usage: e2e-filter.sh PLATFORM TEST_BINARY}
binary=${2:?usage: e2e-filter.sh PLATFORM TEST_BINARY}
list=tests/e2e_suites.txt

known=$("$binary" --gtest_list_tests | sed -n 's/^\([A-Za-z0-9_]*\)\.$/\1/p')
positive=()
negative=()
while read -r kind where name _; do
  case "$kind" in
    suite)
      [[ ",$where," == *",all,"* || ",$where," == *",$platform,"* ]] || continue
      grep -qx "$name" <<<"$known" || fail "$binary has no suite $name"
      positive+=("$name.*")
      ;;
    skip)
      [[ "$where" == "$platform" ]] && negative+=("$name")
      ;;
  esac
done < <(grep -v '^[[:space:]]*\(#\|$\)' "$list")

filter=$(IFS=:; echo "${positive[*]}")
if ((${#negative[@]})); then
  filter+="-$(IFS=:; echo "${negative[*]}")"
fi
echo "$filter"
