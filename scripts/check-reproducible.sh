#!/usr/bin/env bash
# check-reproducible.sh: builds the release of the current commit twice, in
# two fresh clones in two folders of different names, side by side, and
# fails unless the two dist/SHA256SUMS are the same: every artifact has the
# same bytes whatever the folder and the time of its build. The first
# build tests every artifact (scripts/release.sh); the second only builds
# them (--untested), since bytes that are the same pass the same tests.
# Needs root, as scripts/release.sh does.
. "$(dirname "$0")/lib.sh"
commit=$(git rev-parse HEAD)

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
# The folder stays as mktemp makes it, open to its owner only: every test
# passes from there (one that runs the program as another user copies it
# where that user can reach it).
release() {  # FOLDER [--untested]
  local clone=$work/$1/tallymoor
  mkdir -p "$work/$1"
  git clone -q --no-checkout "$root" "$clone"
  git -C "$clone" checkout -q "$commit"
  echo "$me: building the release in $clone"
  (cd "$clone" && scripts/release.sh "${@:2}")
}
stage "tested release build" release a
stage "second release build" release second-build-elsewhere --untested
run_stages
sums=("$work"/{a,second-build-elsewhere}/tallymoor/dist/SHA256SUMS)
echo "$me: the SHA256SUMS of the two builds:"
for file in "${sums[@]}"; do
  echo "== $file"
  cat "$file"
done
diff "${sums[@]}" || fail "the two builds differ"
echo "$me: both builds give the same bytes for every artifact"
