#!/usr/bin/env bash
# check-reproducible.sh: builds the release of the current commit twice, in
# two fresh clones in two folders of different names (scripts/release.sh in
# each, one after the other), and fails unless the two dist/SHA256SUMS are
# the same: every artifact has the same bytes whatever the folder and the
# time of its build. Needs root, as scripts/release.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
commit=$(git rev-parse HEAD)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The folder stays as mktemp makes it, open to its owner only: every test
# passes from there (one that runs the program as another user copies it
# where that user can reach it).
sums=()
for folder in a second-build-elsewhere; do
  clone=$work/$folder/tallymoor
  mkdir -p "$work/$folder"
  git clone -q --no-checkout "$root" "$clone"
  git -C "$clone" checkout -q "$commit"
  echo "check-reproducible.sh: building the release in $clone"
  (cd "$clone" && scripts/release.sh)
  sums+=("$clone/dist/SHA256SUMS")
done
echo "check-reproducible.sh: the SHA256SUMS of the two builds:"
for file in "${sums[@]}"; do
  echo "== $file"
  cat "$file"
done
if ! diff "${sums[@]}"; then
  echo "check-reproducible.sh: the two builds differ" >&2
  exit 1
fi
echo "check-reproducible.sh: both builds give the same bytes for every artifact"
