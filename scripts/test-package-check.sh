#!/usr/bin/env bash
# test-package-check.sh: a sysop's installed tallymoor stays installed,
# its files byte for byte and its package database entry as it was, when
# scripts/package-check.sh amd64 (which release.sh runs) checks the
# package. The machine itself is not touched either: the test runs in a
# mount namespace of its own, where /usr and /var are overlays of the
# machine's whose changes land in a temporary folder, and installs the
# package there with dpkg -i as the sysop would. Needs root.
#
#   scripts/test-package-check.sh [DEB]    the package the sysop has
#                                          (default: build-pkg/'s, built
#                                          by package-check.sh)
. "$(dirname "$0")/lib.sh"

if [[ ${1:-} != --inside ]]; then
  ((EUID == 0)) || fail "needs root"
  work=$(mktemp -d)
  at_exit 'rm -rf "$work"'
  deb=${1:-build-pkg/tallymoor_${version}_amd64.deb}
  [[ -f $deb ]] || scripts/package-check.sh amd64 >/dev/null
  cp "$deb" "$work/sysop.deb"
  unshare --mount --propagation private "$0" --inside "$work"
  exit
fi

work=$2
for tree in usr var; do
  mkdir -p "$work/$tree-upper" "$work/$tree-work"
  mount -t overlay overlay -o \
    "lowerdir=/$tree,upperdir=$work/$tree-upper,workdir=$work/$tree-work" "/$tree"
done
installed() {
  dpkg-query -W -f='${Status} ${Version}\n' tallymoor
  dpkg-query -L tallymoor | while read -r path; do
    [[ -f $path ]] && sha256sum "$path"
  done
  true
}
dpkg -i "$work/sysop.deb" >/dev/null 2>&1 || fail "the sysop's dpkg -i failed"
before=$(installed)
log_lines=$(wc -l </var/log/dpkg.log)
[[ $before == "install ok installed $version-1"* ]] || fail "not installed: $before"

scripts/package-check.sh amd64 >"$work/check.log" 2>&1 ||
  { cat "$work/check.log"; fail "package-check.sh amd64 failed"; }

after=$(installed 2>&1) || true
[[ $after == "$before" ]] ||
  fail "the installed tallymoor changed: was: $before; is: $after"
new_log=$(tail -n +"$((log_lines + 1))" /var/log/dpkg.log)
[[ -z $new_log ]] || fail "the machine's dpkg ran: $new_log"
[[ -x /usr/bin/tallymoor ]] || fail "/usr/bin/tallymoor is gone"
echo "$me: the installed tallymoor $version-1 is untouched by scripts/package-check.sh amd64"
