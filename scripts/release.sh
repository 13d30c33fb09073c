#!/usr/bin/env bash
# release.sh: builds every artifact of a release into dist/, tests each
# before it is listed, and writes their SHA-256 sums to dist/SHA256SUMS:
#
#   tallymoor_VERSION_amd64.deb, _arm64.deb, _armhf.deb, _armel.deb
#       scripts/package-check.sh: lintian-clean, the expected files, and
#       the packaged program files the example (amd64 installed with dpkg
#       into a root of its own, the machine's packages untouched; ARM under
#       qemu, which also runs the end-to-end tests against it;
#       armhf and armel hold the same program, for every 32-bit ARM)
#   tallymoor-VERSION-win64.zip, -win32.zip
#       the expected files (the manual page as MANUAL.TXT among them, plain
#       ASCII with CR LF), the imports, subsystem version and CPU floor of
#       the zip's tallymoor.exe, and the end-to-end and Windows-only tests
#       against it under wine, 32-bit wine for win32 (scripts/test-windows.sh)
#   tallymoor-VERSION-dos.zip
#       made in dist/ and tested under DOSBox by scripts/package-dos.sh
#
# Every artifact has the same bytes whatever the folder and the time of
# the build: the times inside the packages are the commit's
# (SOURCE_DATE_EPOCH), and no program holds a build path or a link time.
# scripts/check-reproducible.sh builds a release twice to show it.
#
# Needs root (dpkg installs the amd64 package, into a root of its own, and
# removes it again).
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
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
rm -rf dist
mkdir dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/start"

for arch in amd64 arm64 armhf armel; do
  scripts/package-check.sh "$arch"
  build="build-pkg"
  [[ $arch == amd64 ]] || build=build-pkg-$arch
  cp "$build/tallymoor_${version}_$arch.deb" dist/
done
# A sysop's installed tallymoor survives the package check untouched.
scripts/test-package-check.sh "dist/tallymoor_${version}_amd64.deb"

# The Windows zips, from builds of their own in which warnings only warn.
for bits in 64 32; do
  preset=package-windows build=build-pkg-windows
  [[ $bits == 64 ]] || preset=package-windows32 build=build-pkg-windows32
  zip=tallymoor-$version-win$bits.zip
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
  rm -f "$build"/*.zip
  (cd "$build" && cpack >/dev/null)
  [[ -f $build/$zip ]] || fail "cpack made no $build/$zip"
  mkdir "$work/win$bits"
  (cd "$work/win$bits" && cmake -E tar xf "$OLDPWD/$build/$zip")
  top=$work/win$bits/${zip%.zip}
  listing=$(cd "$top" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [[ $listing == "./LICENSE.TXT ./MANUAL.TXT ./README.TXT ./appel.bat ./tallymoor.exe " ]] ||
    fail "$zip holds: $listing"
  for text in README.TXT MANUAL.TXT LICENSE.TXT; do
    if LC_ALL=C grep -q $'[^\r]$' "$top/$text"; then
      fail "$zip: $text has a line that does not end in CR LF"
    fi
  done
  ! LC_ALL=C grep -q $'[^ -~\r]' "$top/MANUAL.TXT" &&
    grep -q $'^EXIT STATUS\r$' "$top/MANUAL.TXT" ||
    fail "$zip: MANUAL.TXT is not the manual page in plain ASCII"
  TALLYMOOR_WINDOWS_PROGRAM=$top/tallymoor.exe \
    TALLYMOOR_WINDOWS_UNSTRIPPED=$build/tallymoor.exe scripts/test-windows.sh "win$bits"
  cp "$build/$zip" dist/
done

# The DOS zip: package-dos.sh builds it into dist/ and tests it under
# DOSBox.
command -v dosbox >/dev/null || fail "the DOS zip is tested under dosbox"
scripts/package-dos.sh
dos=dist/tallymoor-$version-dos.zip
[[ $dos -nt $work/start ]] || fail "scripts/package-dos.sh made no $dos"
[[ $(unzip -Z1 "$dos" | tr '\n' ' ') == "TALLYMOR.COM README.TXT MANUAL.TXT LICENSE.TXT APPEL.BAT " ]] ||
  fail "$dos holds: $(unzip -Z1 "$dos" | tr '\n' ' ')"

(cd dist && sha256sum -- * >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "release.sh: dist/ holds, each tested:"
(cd dist && ls -l -- *)
