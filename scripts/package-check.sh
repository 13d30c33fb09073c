#!/usr/bin/env bash
# package-check.sh [--untested] [amd64|arm64|armhf|armel]: builds the Debian
# package of that architecture (amd64 when none is named) in build-pkg/ or
# build-pkg-ARCH/ (with --untested, that alone), and fails unless lintian
# finds neither an error nor a warning in it, it holds exactly the
# expected files, and its manual page renders without a warning. Then
# the packaged program files the bundled example: amd64 is installed
# with dpkg -i into a root of its own (dpkg --root, with its own
# package database in a temporary folder), run from there through PATH
# and removed again with dpkg -r; the machine's own packages, a tallymoor
# installed there among them, are never touched, and the check fails if
# that one changed. An ARM program runs under qemu's user mode (the
# launch of its platform in platforms.txt); scripts/release.sh runs the
# end-to-end tests against it. The armhf and armel packages carry the
# same 32-bit program, built for every ARM.
. "$(dirname "$0")/lib.sh"
checked=1
[[ ${1:-} != --untested ]] || { checked=0; shift; }
arch=${1:-amd64}
launch=$(platform_field "$(package_platform "deb-$arch")" launch)
run=()
[[ $launch == native ]] || run=("$launch")
preset=$(package_preset "deb-$arch")
build=$(build_dir "$preset")

build "$preset" >/dev/null
rm -f "$build"/tallymoor_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/tallymoor_${version}_$arch.deb
[[ -f $deb ]] || fail "cpack made no $deb"
((checked)) || exit 0

# lintian: no error and no warning; the one override (the static link)
# is shown as such.
lintian --fail-on error,warning --show-overrides "$deb" 2>&1 |
  grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 ||
  fail "lintian finds an error or a warning in $deb"

[[ $(dpkg-deb -f "$deb" Architecture) == "$arch" ]] ||
  fail "$deb is for $(dpkg-deb -f "$deb" Architecture), not $arch"
# The examples: every file of what packaging/deb-examples.txt names.
examples=$(grep -v -e '^#' -e '^$' packaging/deb-examples.txt | while read -r example; do
  (cd examples && find "$example" -type f)
done)
expected=$({
  printf '%s\n' ./usr/bin/tallymoor ./usr/share/doc/tallymoor/changelog.Debian.gz \
    ./usr/share/doc/tallymoor/copyright ./usr/share/lintian/overrides/tallymoor \
    ./usr/share/man/man1/tallymoor.1.gz
  sed 's|^|./usr/share/doc/tallymoor/examples/|' <<<"$examples"
} | LC_ALL=C sort)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | LC_ALL=C sort)
[[ $files == "$expected" ]] || fail "$deb holds: $files"

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
dpkg-deb -x "$deb" "$work/root"
while read -r example; do
  cmp -s "examples/$example" "$work/root/usr/share/doc/tallymoor/examples/$example" ||
    fail "$deb: examples/$example is not the one of the sources"
done <<<"$examples"

# The manual page renders without a single warning.
warnings=$(zcat "$work/root/usr/share/man/man1/tallymoor.1.gz" |
  groff -ww -z -man -Tutf8 2>&1)
[[ -z $warnings ]] || fail "the manual page warns: $warnings"
file -b "$work/root/usr/bin/tallymoor" | grep -q 'statically linked' ||
  fail "the packaged program is not linked static"

# What the machine has of tallymoor: its package's state and the bytes of
# its files, which the check must leave as they are.
machine_tallymoor() {
  dpkg-query -W -f='${Status} ${Version}\n' tallymoor 2>/dev/null || true
  dpkg-query -L tallymoor 2>/dev/null | while read -r path; do
    [[ -f $path ]] && sha256sum "$path"
  done
  true
}
if [[ $arch == amd64 ]]; then
  before=$(machine_tallymoor)
  # A root of our own: an empty package database, and a log of its own.
  installed=$work/installed
  mkdir -p "$installed/var/lib/dpkg/info" "$installed/var/lib/dpkg/updates"
  touch "$installed/var/lib/dpkg/status"
  private=(--root="$installed" --log="$work/dpkg.log")
  dpkg "${private[@]}" -i "$deb" >/dev/null
  installed_version=$(dpkg-query --admindir="$installed/var/lib/dpkg" -W -f='${Version}' tallymoor)
  [[ $installed_version == "$version-1" ]] ||
    fail "dpkg installed version $installed_version"
  PATH=$installed/usr/bin:$PATH
  [[ $(command -v tallymoor) == "$installed/usr/bin/tallymoor" ]] ||
    fail "tallymoor on PATH is $(command -v tallymoor), not the installed one"
  program=(tallymoor)
else
  program=("$(command -v "${run[0]}")" "$work/root/usr/bin/tallymoor")
fi

# The bundled example, filed by the packaged program into a copy of the
# bundled FBB directory: TETRIS.SC loses its Ctrl-Z and gains two reports
# (the second names it in small letters), PACMAN.SC is created.
cp -R examples/fbb "$work/fbb"
cp examples/report.txt "$work/report.txt"
status=0
FBB=$work/fbb "${program[@]}" "$work/report.txt" >"$work/stdout" \
  2>"$work/stderr" || status=$?
((status == 0)) || fail "tallymoor ended with status $status"
[[ ! -s $work/stdout && ! -s $work/stderr ]] ||
  fail "tallymoor printed: $(cat "$work/stdout" "$work/stderr")"
printf '%s\r\n' \
  'GO_HIGHSCORE : TETRIS.SC' 'PA3ABC      11200  level 8' 'STOP_HIGHSCORE' \
  'GO_HIGHSCORE : TETRIS.SC' 'PA3ABC      12840  level 9' \
  'PE1XYZ       9310  level 7' 'STOP_HIGHSCORE' \
  'go_highscore : tetris.sc   (a name in small letters files to TETRIS.SC)' \
  'PD0JKL      15020  level 10' 'stop_highscore' >"$work/TETRIS.SC"
printf '%s\r\n' 'GO_HIGHSCORE : PACMAN.SC' 'ON4QRS       4410' \
  'STOP_HIGHSCORE' >"$work/PACMAN.SC"
[[ $(ls "$work/fbb" | tr '\n' ' ') == "PACMAN.SC TETRIS.SC " ]] ||
  fail "FBB's directory holds: $(ls "$work/fbb" | tr '\n' ' ')"
for name in TETRIS.SC PACMAN.SC; do
  cmp -s "$work/$name" "$work/fbb/$name" || fail "$name is not as expected"
done

if [[ $arch == amd64 ]]; then
  dpkg "${private[@]}" -r tallymoor >/dev/null
  left=$(cd "$installed" && find . ! -type d ! -path './var/lib/dpkg/*')
  [[ -z $left ]] || fail "dpkg -r left: $left"
  [[ $(machine_tallymoor) == "$before" ]] ||
    fail "the machine's tallymoor changed: was: ${before:-none}; is: $(machine_tallymoor)"
  echo "$me: $(basename "$deb") is lintian-clean, installs into a root of its own, files the example and removes cleanly; the machine's packages are untouched"
else
  echo "$me: $(basename "$deb") is lintian-clean; its program files the example under ${run[0]}"
fi
