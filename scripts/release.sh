#!/usr/bin/env bash
# release.sh: builds every package of platforms.txt into dist/, tests each
# before it is listed, and writes their SHA-256 sums to dist/SHA256SUMS:
#
#   tallymoor_VERSION_amd64.deb, _arm64.deb, _armhf.deb, _armel.deb
#       scripts/package-check.sh: lintian-clean, the expected files, and
#       the packaged program files the example (amd64 installed with dpkg
#       into a root of its own, the machine's packages untouched, which
#       scripts/test-package-check.sh shows; ARM under qemu). Each
#       packaged ARM program then passes the end-to-end tests once on
#       every CPU its platform lists (scripts/test-arm.sh): armhf and
#       armel must hold the same program, for every 32-bit ARM
#   tallymoor-VERSION-win64.zip, -win32.zip
#       the expected files (the manual page as MANUAL.TXT among them, plain
#       ASCII with CR LF), the imports, subsystem version and CPU floor of
#       the zip's tallymoor.exe, and the end-to-end and Windows-only tests
#       against it under wine, 32-bit wine for win32 (scripts/test-windows.sh)
#   tallymoor-VERSION-dos.zip
#       made in dist/ and tested under DOSBox by scripts/package-dos.sh
#
# The packages are built side by side, then tested side by side.
#
#   scripts/release.sh [--untested]
#
# --untested builds the same packages and sums and runs no check: for a
# second build of a commit whose first build was tested, which has only to
# give the same bytes (scripts/check-reproducible.sh).
#
# Every artifact has the same bytes whatever the folder and the time of
# the build: the times inside the packages are the commit's
# (SOURCE_DATE_EPOCH), and no program holds a build path or a link time.
#
# Needs root (dpkg installs the amd64 package, into a root of its own, and
# removes it again).
. "$(dirname "$0")/lib.sh"
tested=1
[[ ${1:-} != --untested ]] || tested=0

# A release skips no check for want of a tool: each missing one fails it.
export CI=${CI:-true}
scripts/install-missing.sh
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
rm -rf dist
mkdir dist
work=$(mktemp -d)
at_exit 'rm -rf "$work"'

deb() {  # ARCH: the Debian package, checked unless untested
  local check=(scripts/package-check.sh "$1")
  ((tested)) || check=(scripts/package-check.sh --untested "$1")
  "${check[@]}"
  cp "$(build_dir "$(package_preset "deb-$1")")/tallymoor_${version}_$1.deb" dist/
}
windows_zip() {  # NAME (win64 or win32): from a build of its own in which
  # warnings only warn
  local build
  build=$(build_dir "$(package_preset "zip-$1")")
  build "$(package_preset "zip-$1")" >/dev/null
  rm -f "$build"/*.zip
  (cd "$build" && cpack >/dev/null)
  [[ -f $build/tallymoor-$version-$1.zip ]] || fail "cpack made no $build/tallymoor-$version-$1.zip"
  cp "$build/tallymoor-$version-$1.zip" dist/
}
# A Windows zip's files, its texts and batch file, the manual in plain
# ASCII, and its program under wine.
test_windows_zip() {  # NAME
  local zip=tallymoor-$version-$1.zip top listing text
  mkdir "$work/$1"
  (cd "$work/$1" && cmake -E tar xf "$root/dist/$zip")
  top=$work/$1/${zip%.zip}
  listing=$(cd "$top" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [[ $listing == "./LICENSE.TXT ./MANUAL.TXT ./README.TXT ./appel.bat ./tallymoor.exe " ]] ||
    fail "$zip holds: $listing"
  # Its texts CR LF, ASCII and 79 columns wide, README.TXT's names and
  # appel.bat's flow under wine's cmd.
  scripts/check-windows-zip.sh "dist/$zip" || fail "$zip: its texts or appel.bat"
  ! LC_ALL=C grep -q $'[^ -~\r]' "$top/MANUAL.TXT" &&
    grep -q $'^EXIT STATUS\r$' "$top/MANUAL.TXT" ||
    fail "$zip: MANUAL.TXT is not the manual page in plain ASCII"
  TALLYMOOR_WINDOWS_PROGRAM=$top/tallymoor.exe \
    TALLYMOOR_WINDOWS_UNSTRIPPED=$(build_dir "$(package_preset "zip-$1")")/tallymoor.exe \
    scripts/test-windows.sh "$1"
}
# The one program the Debian packages of a qemu platform carry, through
# the end-to-end tests on each of its CPUs.
test_packaged_program() {  # PLATFORM DEB_ARCH...
  local platform=$1 arch program
  shift
  mkdir "$work/$platform"
  for arch; do
    dpkg-deb --fsys-tarfile "dist/tallymoor_${version}_$arch.deb" |
      tar -xO ./usr/bin/tallymoor >"$work/$platform/$arch"
    cmp "$work/$platform/$1" "$work/$platform/$arch" ||
      fail "the $1 and $arch packages hold different programs"
  done
  program=$work/$platform/$1
  chmod +x "$program"
  scripts/test-arm.sh "$platform" "$program"
}

# The packages, built side by side (the DOS zip, tested, further down).
for platform in $(platforms); do
  IFS=, read -ra packages <<<"$(platform_field "$platform" packages)"
  for package in "${packages[@]}"; do
    case $package in
      -) ;;  # a platform without a package
      deb-*) stage "$package" deb "${package#deb-}" ;;
      zip-dos) ((tested)) || stage "$package" scripts/package-dos.sh --untested ;;
      zip-*) stage "$package" windows_zip "${package#zip-}" ;;
      *) fail "platforms.txt: no way to build $package" ;;
    esac
  done
done
run_stages

# Each platform's program as its packages hold it, tested side by side.
if ((tested)); then
  for platform in $(platforms); do
    IFS=, read -ra packages <<<"$(platform_field "$platform" packages)"
    [[ ${packages[0]} != - ]] || continue
    case $(platform_field "$platform" launch) in
      native)
        # A sysop's installed tallymoor survives the package check.
        stage "$platform: an installed package survives the check" \
          scripts/test-package-check.sh "dist/tallymoor_${version}_${packages[0]#deb-}.deb" ;;
      wine) stage "$platform: the zip's program" test_windows_zip "${packages[0]#zip-}" ;;
      dosbox) stage "$platform: the zip under DOSBox" scripts/package-dos.sh ;;
      qemu-*)
        stage "$platform: the packaged program" test_packaged_program "$platform" \
          "${packages[@]#deb-}" ;;
    esac
  done
  run_stages
fi
[[ -f dist/tallymoor-$version-dos.zip ]] || fail "scripts/package-dos.sh made no DOS zip"
[[ $(unzip -Z1 "dist/tallymoor-$version-dos.zip" | tr '\n' ' ') == "TALLYMOR.COM README.TXT MANUAL.TXT LICENSE.TXT APPEL.BAT " ]] ||
  fail "the DOS zip holds: $(unzip -Z1 "dist/tallymoor-$version-dos.zip" | tr '\n' ' ')"

(cd dist && sha256sum -- * >SHA256SUMS && sha256sum -c --quiet SHA256SUMS)
echo "$me: dist/ holds$( ((tested)) && echo ', each tested'):"
(cd dist && ls -l -- *)
