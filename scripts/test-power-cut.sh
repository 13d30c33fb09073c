#!/usr/bin/env bash
# Cuts the power under the example pipeline of examples/fbb-linux on a real
# kernel: Debian's kernel under qemu boots a busybox initramfs holding the
# static program and the example's scripts (tests/power_cut/init), which
# files what the last cut left (file-kept -y) and then plays the example
# game in a loop on a virtio disk with cache=none, so that what the guest
# flushed is on the image. qemu is killed with SIGKILL at a random moment;
# each state is checked from the host (e2fsck and debugfs for ext4,
# fsck.fat and mtools for vfat), and after the last cut of a chain a final
# boot files what is left. A report the game called filed must then stand
# in the score file exactly once, before any Ctrl-Z.
#
#   scripts/test-power-cut.sh            tallymoor from the dev build
#   scripts/test-power-cut.sh PROGRAM    a static tallymoor built elsewhere
#
# POWER_CUTS (40) cuts in all, shared by POWER_CUT_JOBS chains at once (half
# the cores, at most 8) over the file systems of POWER_CUT_FS ("ext4
# vfat"; also ext4-writeback, ext4-journal); POWER_CUT_SPAN (4) seconds
# after the mount within which a cut falls; POWER_CUT_EXAMPLE (the
# example's directory) the game and scripts to put under the cuts;
# POWER_CUT_KERNEL a vmlinuz whose modules are in /lib/modules;
# POWER_CUT_ACCEL (tcg) qemu's accelerator;
# POWER_CUT_KEEP=1 keeps the images, logs and states.
#
# Needs qemu-system-x86, busybox-static, a Debian kernel
# (linux-image-cloud-amd64), e2fsprogs, dosfstools, mtools, cpio and
# python3; it skips without them, except under CI, where it fails.
. "$(dirname "$0")/lib.sh"
repo=$root
cuts=${POWER_CUTS:-40}
filesystems=${POWER_CUT_FS:-ext4 vfat}
span=${POWER_CUT_SPAN:-4}
example=$(realpath "${POWER_CUT_EXAMPLE:-examples/fbb-linux}")
cores=$(nproc 2>/dev/null || echo 2)
at_once=${POWER_CUT_JOBS:-$((cores / 2 > 8 ? 8 : (cores < 4 ? 1 : cores / 2)))}

skip() { lacking "$1" || exit 0; }
for tool in qemu-system-x86_64:qemu-system-x86 cpio:cpio gzip:gzip \
  mkfs.ext4:e2fsprogs e2fsck:e2fsprogs debugfs:e2fsprogs \
  mkfs.vfat:dosfstools fsck.fat:dosfstools mcopy:mtools mmd:mtools \
  python3:python3-minimal; do
  need "${tool%%:*}" "${tool#*:}" || exit 0
done
busybox=/bin/busybox
if [[ ! -x $busybox ]] || ldd "$busybox" >/dev/null 2>&1; then
  skip "no static busybox in $busybox (package busybox-static)"
fi
kernel=${POWER_CUT_KERNEL:-$(ls -1v /boot/vmlinuz-* 2>/dev/null | tail -n 1)}
[[ -r $kernel ]] || skip "no kernel in /boot (package linux-image-cloud-amd64)"
version=${kernel##*/vmlinuz-}
modules=/lib/modules/$version
[[ -r $modules/modules.dep ]] || skip "no modules for $kernel in $modules"

if [[ -n ${1:-} ]]; then
  program=$(realpath "$1")
else
  build dev tallymoor >/dev/null
  program=$repo/build-dev/tallymoor
fi
if ldd "$program" >/dev/null 2>&1; then
  echo "test-power-cut.sh: $program is linked dynamically; the guest needs a static one" >&2
  exit 1
fi
started=$(date +%s%N)
work=$(mktemp -d)
finish() {
  local pid
  for pid in $(cat "$work"/*/qemu.pid 2>/dev/null); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  [[ -n ${POWER_CUT_KEEP:-} ]] && echo "test-power-cut.sh: kept $work" >&2
  [[ -n ${POWER_CUT_KEEP:-} ]] || rm -rf "$work"
}
at_exit finish

# The initramfs: busybox and its applets, the program, the example with
# its paths pointed at the test disk, and the modules the disk needs (each
# after those it needs). busybox's sh runs its own timeout whatever PATH
# says, which knows no --preserve-status and needs none: the program it
# runs is the process itself, so the status is always the program's.
root=$work/root
mkdir -p "$root"/{bin,etc,proc,sys,dev,mnt,tmp,modules,pipeline}
echo 'fbb:x:1000:1000:BBS:/tmp:/bin/sh' >"$root/etc/passwd"
echo 'fbb:x:1000:' >"$root/etc/group"
cp "$busybox" "$root/bin/busybox"
for applet in $("$busybox" --list); do
  [[ -e $root/bin/$applet ]] || ln -s busybox "$root/bin/$applet"
done
cp "$program" "$root/bin/tallymoor"
cp tests/power_cut/init "$root/init"
printf '%s\n' scores=/mnt/scores reports=/mnt/reports tallymoor=/bin/tallymoor \
  file_scores=/pipeline/file-scores log_file=/mnt/log/tallymoor.log >"$root/pipeline/paths"
for script in hiscore file-scores file-kept; do
  sed -e "s|^paths=/etc/tallymoor/paths$|paths=/pipeline/paths|" \
    -e "s|timeout --preserve-status |timeout |" \
    "$example/$script" >"$root/pipeline/$script"
  grep -qx "paths=/pipeline/paths" "$root/pipeline/$script"
  chmod 755 "$root/pipeline/$script"
done
wanted=(virtio_pci virtio_blk vfat nls_cp437 nls_ascii nls_utf8)
python3 - "$modules" "$root/modules" "${wanted[@]}" <<'EOF'
import os, shutil, sys
base, out, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
deps = {}
for line in open(os.path.join(base, "modules.dep")):
    name, _, needs = line.partition(":")
    deps[os.path.basename(name).split(".ko")[0].replace("-", "_")] = \
        (name, needs.split())
order = []
def add(module):
    path, needs = deps[module]
    for need in reversed(needs):
        add(os.path.basename(need).split(".ko")[0].replace("-", "_"))
    if path not in order:
        order.append(path)
for module in wanted:
    if module.replace("-", "_") in deps:  # built in when it is not listed
        add(module.replace("-", "_"))
with open(os.path.join(out, "order"), "w") as listing:
    for path in order:
        if not path.endswith(".ko"):
            sys.exit(f"test-power-cut.sh: {path} is compressed; busybox insmod needs .ko")
        shutil.copy(os.path.join(base, path), out)
        listing.write(os.path.basename(path) + "\n")
EOF
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initrd.gz"

# Emulation by default: a nested KVM was seen to hang at boot.
accel=(-accel "${POWER_CUT_ACCEL:-tcg}")

# boot DIR FS BOOT MODE: starts qemu on DIR/disk.img in the background.
boot() {
  local mount=defaults fs=$2
  case $fs in
    ext4-writeback) mount=data=writeback fs=ext4 ;;
    ext4-journal) mount=data=journal fs=ext4 ;;
  esac
  : >"$1/serial.$3"
  qemu-system-x86_64 "${accel[@]}" -m 256 -nodefaults -no-reboot -display none \
    -serial "file:$1/serial.$3" -kernel "$kernel" -initrd "$work/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 rdinit=/init tm_fs=$fs tm_mount=$mount tm_boot=$3 tm_mode=$4" \
    -drive "file=$1/disk.img,if=virtio,format=raw,cache=none" </dev/null \
    >"$1/qemu.$3.log" 2>&1 &
  echo $! >"$1/qemu.pid"
}

# wait_for DIR BOOT TEXT SECONDS: true once the serial log holds TEXT.
wait_for() {
  local deadline=$((SECONDS + $4))
  until grep -qF -- "$3" "$1/serial.$2" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    kill -0 "$(<"$1/qemu.pid")" 2>/dev/null || return 1
    sleep 0.05
  done
}

# cut_power DIR: SIGKILL to qemu, the power cut; quietly, as bash would
# report the killed job.
cut_power() {
  { kill -KILL "$(<"$1/qemu.pid")" && wait "$(<"$1/qemu.pid")"; } 2>/dev/null || true
}

# state DIR FS: the disk as the next boot finds it, checked, into DIR/state.
state() {
  local image=$1/state.img
  rm -rf "$1/state" && mkdir "$1/state"
  cp --sparse=always "$1/disk.img" "$image"
  if [[ $2 == ext4* ]]; then
    # A journal replay alone ends with 1; anything more is a fault.
    e2fsck -fy "$image" >"$1/fsck.log" 2>&1 || (($? <= 1)) || echo fsck >>"$1/faults"
    debugfs -R "dump /scores/HISCORE $1/state/HISCORE" "$image" >/dev/null 2>&1 || true
    debugfs -R "rdump /reports $1/state" "$image" >/dev/null 2>&1 || true
  else
    # FAT has no journal: what fsck.fat finds is counted, not failed.
    fsck.fat -n "$image" >"$1/fsck.log" 2>&1 || echo fat >>"$1/fat-faults"
    mcopy -n -i "$image" ::/scores/HISCORE "$1/state/HISCORE" 2>"$1/mcopy.log" ||
      echo "mcopy of HISCORE: status $?" >>"$1/mcopy.log"
    mcopy -n -s -i "$image" ::/reports "$1/state/" 2>>"$1/mcopy.log" || true
  fi
  rm -f "$image"
  mkdir -p "$1/state/reports"
  cat "$1"/serial.* | tr -d '\r' | sed -n 's/^TM FILED //p' >"$1/state/filed"
}

check() { python3 "$repo/tests/power_cut/check.py" "$1/state"; }

# chain FS NUMBER CUTS: one disk, CUTS cuts one after another, a final
# boot; one line of figures into the chain's result file.
chain() {
  local dir=$work/$1-$2 boot cut back=0 problems=''
  mkdir -p "$dir/seed/scores" "$dir/seed/reports" "$dir/seed/log"
  truncate -s 64M "$dir/disk.img"
  if [[ $1 == ext4* ]]; then
    chown -R 1000:1000 "$dir/seed/scores" "$dir/seed/reports" "$dir/seed/log"
    chmod 700 "$dir/seed/reports"
    mkfs.ext4 -q -F -d "$dir/seed" "$dir/disk.img"
  else
    mkfs.vfat "$dir/disk.img" >/dev/null
    mmd -i "$dir/disk.img" ::/scores ::/reports ::/log
  fi
  for ((boot = 1; boot <= $3; boot++)); do
    boot "$dir" "$1" "$boot" loop
    if ! wait_for "$dir" "$boot" "TM READY $boot" 120; then
      problems+=" boot $boot never mounted the disk;"
      cut_power "$dir"
      break
    fi
    cut=$((RANDOM % (span * 1000)))
    sleep "$((cut / 1000)).$(printf '%03d' $((cut % 1000)))"
    cut_power "$dir"
    state "$dir" "$1"
    back=$((back + $(check "$dir" | sed -n 's/.* back=\([0-9]*\).*/\1/p')))
  done
  boot "$dir" "$1" final final
  wait_for "$dir" final "TM FINAL final" 180 || problems+=" the final boot did not end;"
  cut_power "$dir"
  state "$dir" "$1"
  # What a failing chain's last state shows, for finding the cause.
  if ! check "$dir" | grep -q ' lost=0 doubled=0 hidden=0 '; then
    {
      echo "== $dir: $(check "$dir")"
      echo "HISCORE: $(wc -c <"$dir/state/HISCORE" 2>/dev/null || echo none) bytes"
      cat "$dir/fsck.log" "$dir/mcopy.log" 2>/dev/null
      tail -n 20 "$dir/serial.final"
    } >&2
  fi
  echo "$1 cuts=$((boot - 1)) $(check "$dir" | sed 's/ back=[0-9]*//') back=$back" \
    "fsck=$(touch "$dir/faults" && wc -l <"$dir/faults")" \
    "fat_fsck=$(touch "$dir/fat-faults" && wc -l <"$dir/fat-faults")" \
    "problems=${problems:-none}" >"$dir/result"
}

read -r -a systems <<<"$filesystems"
chains=$((at_once < ${#systems[@]} ? ${#systems[@]} : at_once / ${#systems[@]} * ${#systems[@]}))
per_fs=$((cuts / ${#systems[@]}))
echo "test-power-cut.sh: $cuts cuts on ${systems[*]} in $chains chains, ${accel[*]}," \
  "kernel $version"
pids=()
for fs in "${systems[@]}"; do
  n=$((chains / ${#systems[@]}))
  for ((k = 0; k < n; k++)); do
    share=$((per_fs / n + (k < per_fs % n ? 1 : 0)))
    ((share > 0)) || continue
    chain "$fs" "$k" "$share" &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
python3 - "$work" "${systems[@]}" <<'EOF' || status=$?
import glob, os, sys
work, systems = sys.argv[1], sys.argv[2:]
failed = False
for fs in systems:
    sums, problems = {}, []
    for path in sorted(glob.glob(os.path.join(work, fs + "-*", "result"))):
        words = open(path).read().split()
        for word in words[1:]:
            key, _, value = word.partition("=")
            if key == "problems":
                if value != "none":
                    problems.append(" ".join(words[words.index(word):]))
                break
            sums[key] = sums.get(key, 0) + int(value)
    print(f"{fs}: " + " ".join(f"{k}={v}" for k, v in sums.items()))
    for problem in problems:
        print(f"{fs}: {problem}")
    bad = problems or not sums.get("cuts") or any(
        sums.get(key) for key in ("lost", "doubled", "hidden", "fsck"))
    failed = failed or bool(bad)
sys.exit(1 if failed else 0)
EOF
elapsed=$((($(date +%s%N) - started) / 1000000))
if ((status != 0)); then
  echo "test-power-cut.sh: FAIL after $elapsed ms: reports lost, doubled or hidden, or a broken state" >&2
  exit 1
fi
echo "test-power-cut.sh: passed in $elapsed ms: no report lost, doubled or hidden"
