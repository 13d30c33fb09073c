#!/usr/bin/env bash
# release.sh: builds every artifact of a release into dist/, tests each
# before it is listed, and writes their SHA-256 sums to dist/SHA256SUMS:
#
#   tallymoor_VERSION_amd64.deb, _arm64.deb, _armhf.deb
#       scripts/package-check.sh: lintian-clean, the expected files, and
#       the packaged program files the example (amd64 installed with dpkg,
#       ARM under qemu, which also runs the end-to-end tests against it)
#   tallymoor-VERSION-win64.zip
#       the expected files, and the end-to-end and Windows-only tests
#       against the zip's tallymoor.exe under wine (scripts/test-windows.sh)
#   tallymoor-VERSION-dos.zip
#       made in dist/ and tested under DOSBox by scripts/package-dos.sh
#
# Needs root (the amd64 package is installed and removed again).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^project(tallymoor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

scripts/install-missing.sh
rm -rf dist
mkdir dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/start"

for arch in amd64 arm64 armhf; do
  scripts/package-check.sh "$arch"
  build="build-pkg"
  [[ $arch == amd64 ]] || build=build-pkg-$arch
  cp "$build/tallymoor_${version}_$arch.deb" dist/
done

# The Windows zip, from a build of its own in which warnings only warn.
zip=tallymoor-$version-win64.zip
cmake --preset package-windows >/dev/null
cmake --build --preset package-windows -j "$jobs" >/dev/null
rm -f build-pkg-windows/*.zip
(cd build-pkg-windows && cpack >/dev/null)
[[ -f build-pkg-windows/$zip ]] || fail "cpack made no build-pkg-windows/$zip"
mkdir "$work/win64"
(cd "$work/win64" && cmake -E tar xf "$OLDPWD/build-pkg-windows/$zip")
top=$work/win64/${zip%.zip}
listing=$(cd "$top" && find . -type f | sort | tr '\n' ' ')
[[ $listing == "./LICENSE ./README.md ./appel.bat ./tallymoor.exe " ]] ||
  fail "$zip holds: $listing"
chmod -R a+rX "$work"  # one case runs the program as another user
TALLYMOOR_WINDOWS_PROGRAM=$top/tallymoor.exe scripts/test-windows.sh
cp "build-pkg-windows/$zip" dist/

# The DOS zip: package-dos.sh builds it into dist/ and tests it under
# DOSBox.
command -v dosbox >/dev/null || fail "the DOS zip is tested under dosbox"
scripts/package-dos.sh
dos=dist/tallymoor-$version-dos.zip
[[ $dos -nt $work/start ]] || fail "scripts/package-dos.sh made no $dos"
cmake -E tar tf "$dos" | grep -qx 'TALLYMOR.COM' ||
  fail "$dos holds no TALLYMOR.COM"

(cd dist && sha256sum -- * >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "release.sh: dist/ holds, each tested:"
(cd dist && ls -l -- *)
