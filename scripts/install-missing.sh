#!/usr/bin/env bash
# install-missing.sh: the one list of the Debian packages that building,
# testing and packaging need, and the installation of those missing. As
# root it installs them with apt-get, else through sudo when there is one;
# otherwise it prints the one apt-get line needed and fails. When another
# apt or dpkg run holds the package manager's lock, it waits for it, five
# minutes at most. What apt and dpkg print goes to a log, shown only when
# they fail.
. "$(dirname "$0")/lib.sh"

packages=(cmake g++ make)
# GoogleTest's sources in /usr/src/googletest: the tests use an installed
# GoogleTest when there is one and otherwise build it from these.
packages+=(googletest)
# The fuzzing run: clang with libFuzzer.
packages+=(clang libclang-rt-14-dev)
# The Windows programs: their cross-compilers (the win32 thread model, for
# 64- and 32-bit Windows), and wine to run their tests, 32-bit wine too.
packages+=(g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 wine wine64
  wine32:i386)
# The ARM programs: their cross-compilers (armel's for every 32-bit ARM),
# and qemu to run their tests.
packages+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabi qemu-user-static)
# The DOS program: DOSBox to run its tests, zip and unzip for its zip.
packages+=(dosbox zip unzip)
# The package check: lintian, and groff to read the manual page.
packages+=(lintian groff-base)
# The game in a real FBB: Debian's FBB, ip for the loopback of its network
# namespace, and Python for the scripted telnet players.
packages+=(fbb iproute2 python3-minimal)
# The test of a failed write with standard streams closed: strace injects it.
packages+=(strace)
# FBB's directory on exFAT through FUSE, where each spelling of a name is an
# entry of its own: the test mounts an image with these.
packages+=(exfat-fuse exfatprogs)
# Real kernels under qemu's system emulation, their disks made and read
# from the host: FreeDOS from its floppy for the DOS program, and Debian's
# kernel with a busybox initramfs for the power-cut test.
packages+=(qemu-system-x86 mtools dosfstools e2fsprogs cpio busybox-static
  linux-image-cloud-amd64)

if ! command -v dpkg-query >/dev/null; then
  echo "install-missing.sh: no dpkg here; make sure these are installed:" \
    "${packages[*]}" >&2
  exit 0
fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
    grep -q ' installed$' || missing+=("$package")
done
((${#missing[@]})) || exit 0

# Wait for the lock another apt or dpkg run holds, but not for ever.
wait_for_lock=(-o DPkg::Lock::Timeout=300)
install=(apt-get "${wait_for_lock[@]}" install -y --no-install-recommends
  "${missing[@]}")
# A package of another architecture (wine32:i386) needs that architecture.
architectures=()
for package in "${missing[@]}"; do
  arch=${package#*:}
  [[ $arch != "$package" ]] || continue
  dpkg --print-foreign-architectures | grep -qx "$arch" || architectures+=("$arch")
done
log=$(mktemp)
at_exit 'rm -f "$log"'
logged() {  # COMMAND...: runs it into the log; the log is shown if it fails
  "$@" >>"$log" 2>&1 || {
    cat "$log" >&2
    fail "failed: $*"
  }
}
as_root=()
if ((EUID != 0)) && command -v sudo >/dev/null; then as_root=(sudo); fi
if ((EUID == 0)) || ((${#as_root[@]})); then
  echo "install-missing.sh: installing ${missing[*]}${as_root:+ through sudo}" >&2
  for arch in "${architectures[@]}"; do
    logged "${as_root[@]}" dpkg --add-architecture "$arch"
  done
  logged "${as_root[@]}" apt-get "${wait_for_lock[@]}" update
  logged "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}"
else
  echo "install-missing.sh: these packages are missing; as root, run" >&2
  for arch in "${architectures[@]}"; do
    echo "  dpkg --add-architecture $arch" >&2
  done
  ((${#architectures[@]} == 0)) || echo "  apt-get update" >&2
  echo "  ${install[*]}" >&2
  exit 1
fi
