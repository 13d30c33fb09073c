#!/usr/bin/env bash
# Runs TALLYMOR.COM on a real DOS kernel: copies of a FreeDOS boot floppy
# booted side by side under qemu-system-i386, one machine per case, each
# ended from inside and bounded by a deadline; what a case left is read back
# with mtools once its machine is down. The cases: the bytes of random
# reports against the Linux program on FAT12 and FAT16 (on a 486 and a
# Pentium), a full disk, a write-protected floppy, a drive without a disk
# and a disk that goes away during the run, every block size from below
# the least DOS's loader accepts to above the least that files (the doc's
# figure is checked), APPEL.BAT at each fill level of the environment, and
# a Ctrl-C typed with BREAK ON.
#
# The floppy is TALLYMOOR_FREEDOS_IMG, by default ../shared/freedos/
# freedos722.img beside the checkout; it is only ever copied. Without it,
# qemu, mtools or dosfstools the stage skips, except in CI (CI set), where
# that is a failure.
. "$(dirname "$0")/lib.sh"
image=${TALLYMOOR_FREEDOS_IMG:-../shared/freedos/freedos722.img}
deadline=${TALLYMOOR_FREEDOS_TIMEOUT:-120}  # seconds for one machine

[[ -f $image ]] ||
  lacking "no FreeDOS floppy $image (TALLYMOOR_FREEDOS_IMG)" || exit 0
for tool in qemu-system-i386:qemu-system-x86 mcopy:mtools \
  mkfs.fat:dosfstools fsck.fat:dosfstools python3:python3-minimal; do
  need "${tool%%:*}" "${tool#*:}" || exit 0
done
image=$(realpath "$image")
start=$SECONDS

build dos >/dev/null
build dev tallymoor >/dev/null
com=$root/build-dos/TALLYMOR.COM
linux=$root/build-dev/tallymoor

work=$(mktemp -d)
declare -A machine=()
cleanup() {
  for name in "${!machine[@]}"; do
    kill "$(cat "$work/$name/pid" 2>/dev/null)" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  # TALLYMOOR_FREEDOS_KEEP=1 keeps the machines' disks for a look.
  if [[ -n "${TALLYMOOR_FREEDOS_KEEP:-}" ]]; then
    echo "test-freedos.sh: kept $work"
  else
    rm -rf "$work"
  fi
}
at_exit cleanup
export MTOOLS_SKIP_CHECK=1

# mov al,0; out 0F4h,al; int 20h: ends the machine (qemu exits with 1).
printf '\xB0\x00\xE6\xF4\xCD\x20' >"$work/OFF.COM"
# Writes "run" on the debug port, for the case that must see a run start.
printf '\xBE\x0C\x01\xAC\xE6\xE9\x3C\x0A\x75\xF9\xCD\x20run\n' \
  >"$work/MARK.COM"

passed=0
failed=0
times=""
check() {  # DESCRIPTION, then the command that must succeed
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "test-freedos.sh: FAILED: $what" >&2
  fi
}
same() { [[ "$1" == "$2" ]] || { echo "  want: $1" >&2; echo "  got:  $2" >&2; false; }; }

# A case's machine: its own copy of the floppy as A:, without the sample
# programs (for room), with TALLYMOR.COM and OFF.COM, and an AUTOEXEC.BAT of
# the case's lines on stdin, which ends the machine after them.
floppy() {
  local dir=$work/$1
  mkdir -p "$dir"
  cp "$image" "$dir/a.img"
  chmod u+w "$dir/a.img"
  mdel -i "$dir/a.img" ::/VIM.EXE ::/NASM.EXE ::/PRIMES.EXE
  mcopy -i "$dir/a.img" "$com" "$work/OFF.COM" "$work/MARK.COM" ::/
  { echo "@ECHO OFF"; cat; echo "A:\\OFF.COM"; } | sed 's/$/\r/' \
    >"$dir/AUTOEXEC.BAT"
  mcopy -o -i "$dir/a.img" "$dir/AUTOEXEC.BAT" ::/AUTOEXEC.BAT
}
boot() {  # NAME, then qemu's further options
  local name=$1 dir=$work/$1 began=$SECONDS
  shift
  (
    # In the case's folder: the monitor takes only relative file names.
    cd "$dir"
    timeout -k 5 "$deadline" qemu-system-i386 -display none -no-reboot \
      -m 16 -boot a -drive "file=$dir/a.img,if=floppy,index=0,format=raw" \
      "$@" -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
      -debugcon "file:$dir/debug.txt" \
      -monitor "unix:$dir/monitor,server,nowait" \
      </dev/null >"$dir/qemu.log" 2>&1 &
    echo $! >"$dir/pid"
    status=0
    wait $! || status=$?
    echo $((SECONDS - began)) >"$dir/seconds"
    exit $status
  ) &
  machine[$name]=$!
}
# Waits for the case's machine; true when it ended itself.
ended() {
  local status=0
  wait "${machine[$1]}" || status=$?
  unset "machine[$1]"
  times+=" $1 $(cat "$work/$1/seconds")"
  [[ $status == 1 ]] || { echo "  $1: qemu ended with $status" \
    "(124: still running at the deadline)" >&2; false; }
}
monitor() {  # NAME COMMAND: one command to the running machine's monitor,
  # and what it answered
  python3 - "$work/$1/monitor" "$2" <<'EOF'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(10)
s.connect(sys.argv[1])
def prompt():  # reads up to the monitor's prompt
    text = b""
    while not text.endswith(b"(qemu) "):
        part = s.recv(4096)
        if not part:
            sys.exit(1)
        text += part
    return text
prompt()  # after the banner
s.sendall(sys.argv[2].encode() + b"\n")
sys.stdout.buffer.write(prompt())  # the command done
EOF
}
# Runs COMMAND every tenth of a second until it succeeds; false once a
# machine's deadline has passed.
polled() {  # COMMAND...
  local i
  for ((i = 0; i < deadline * 10; ++i)); do
    "$@" && return
    sleep 0.1
  done
  false
}
# True once the case's machine has written "run" on the debug port COUNT
# times (MARK.COM).
marked() {  # NAME COUNT
  local n
  n=$(grep -c run "$work/$1/debug.txt" 2>/dev/null) || true
  ((${n:-0} >= $2))
}
dos_text() { mtype -i "$1" "$2" 2>/dev/null | tr -d '\r'; }
# A floppy of SIZE KiB, FAT12, made afresh.
blank_floppy() { mkfs.fat -C "$1" "$2" >/dev/null; }
# A 32 MiB hard disk with one FAT16 partition from 1 MiB on (LBA, its
# geometry 16 heads and 63 sectors a track): C:, read with FILE@@1M.
fat16_disk() {
  truncate -s 32M "$1"
  printf '\x80\x00\x21\x02\x0e\x00\x10\x41\x00\x08\x00\x00\x00\xf8\x00\x00' |
    dd of="$1" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$1" bs=1 seek=510 conv=notrunc status=none
  mkfs.fat -F 16 -g 16/63 -h 2048 --offset=2048 "$1" 31744 >/dev/null
}
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
report() { printf 'GO_HIGHSCORE : %s\r\nPA3ABC 100\r\nSTOP_HIGHSCORE\r\n' "$1"; }

# --- The same bytes as the Linux program, on FAT12 (B:) and FAT16 (C:).
diff_cases=${TALLYMOOR_FREEDOS_CASES:-60}  # for each of four machines
lay_out_diff() {  # NAME SEED DRIVE: the cases, and the batch that runs them
  local dir=$work/$1
  mkdir -p "$dir"
  python3 tests/freedos/report_cases.py "$2" "$diff_cases" "$dir/cases"
  for case in "$dir"/cases/D*; do
    local n=${case##*/}
    printf '%s\n' "$3:" "CD \\$n" "SET FBB=$3:\\$n\\FBB" \
      "A:\\TALLYMOR.COM REP.TXT>OUT.TXT" "ECHO %ERRORLEVEL%>ST.TXT"
  done | floppy "$1"
  cp -r "$dir/cases" "$dir/linux"
  for case in "$dir"/linux/D*; do
    local status=0
    (cd "$case" && FBB=$case/FBB "$linux" REP.TXT >OUT.TXT) || status=$?
    printf '%s\r\n' "$status" >"$case/ST.TXT"
  done
}
# Half the machines on a 486, the oldest CPU qemu has (the program needs
# a 386), half on a Pentium.
cpus=(- 486 pentium)
for half in 1 2; do
  lay_out_diff "fat12_$half" $((1000 + half)) B
  blank_floppy "$work/fat12_$half/b.img" 1440
  mcopy -s -i "$work/fat12_$half/b.img" "$work/fat12_$half"/cases/D* ::/
  boot "fat12_$half" -cpu "${cpus[half]}" \
    -drive "file=$work/fat12_$half/b.img,if=floppy,index=1,format=raw"
  lay_out_diff "fat16_$half" $((1010 + half)) C
  fat16_disk "$work/fat16_$half/c.img"
  mcopy -s -i "$work/fat16_$half/c.img@@1M" "$work/fat16_$half"/cases/D* ::/
  boot "fat16_$half" -cpu "${cpus[half]}" \
    -drive "file=$work/fat16_$half/c.img,format=raw"
done

# --- Blocks: DOS's loader with a hole of each size for the program, from
# a few paragraphs below the least it accepts to a few above the least
# that files, in four machines side by side.
size=$(stat -c %s "$com")
image_paragraphs=$(((size + 256 + 15) / 16))
doc_block=$(grep -o 'A block of [0-9,]* paragraphs ([0-9,]* bytes)' docs/dos.md)
doc_least=$(sed 's/ paragraphs.*//' <<<"$doc_block" | tr -dc 0-9)
first=$((image_paragraphs - 4))
last=$((doc_least + 4))
parts=4
for ((part = 0; part < parts; ++part)); do
  from=$((first + (last - first + 1) * part / parts))
  to=$((first + (last - first + 1) * (part + 1) / parts - 1))
  printf '%s\n' "SET FBB=A:\\FBB" \
    "A:\\HOLE.COM $(printf '%X %X' "$from" "$to") A:\\TALLYMOR.COM A:\\REP.TXT" |
    floppy "blocks$part"
  report TETRIS.SC >"$work/blocks$part/REP.TXT"
  printf 'OLD\r\n' >"$work/blocks$part/TETRIS.SC"
  mmd -i "$work/blocks$part/a.img" ::/FBB
  mcopy -i "$work/blocks$part/a.img" "$root/build-dos/HOLE.COM" \
    "$work/blocks$part/REP.TXT" ::/
  mcopy -i "$work/blocks$part/a.img" "$work/blocks$part/TETRIS.SC" ::/FBB/
  boot "blocks$part"
done

# --- A full disk: a 360 KiB floppy with 0 or 3 KiB left; the second
# report of the score file does not fit.
first_report=$(report B.SC)
{
  printf 'GO_HIGHSCORE : B.SC\r\n'
  for ((i = 0; i < 600; ++i)); do
    printf 'PA%dABC %d a line long enough to fill the disk soon\r\n' \
      $((i % 10)) "$i"
  done
  printf 'STOP_HIGHSCORE\r\n'
} >"$work/second.txt"
for left in 0 3; do
  printf '%s\n' "SET FBB=B:\\FBB" "A:\\TALLYMOR.COM A:\\REP.TXT>A:\\OUT.TXT" \
    "ECHO %ERRORLEVEL%>A:\\ST.TXT" | floppy "full$left"
  dir=$work/full$left
  { printf '%s' "$first_report"; cat "$work/second.txt"; } >"$dir/REP.TXT"
  mcopy -i "$dir/a.img" "$dir/REP.TXT" ::/
  blank_floppy "$dir/b.img" 360
  printf 'OLD\r\n\x1a' >"$dir/B.SC"
  mmd -i "$dir/b.img" ::/FBB
  mcopy -i "$dir/b.img" "$dir/B.SC" ::/FBB/
  free=$(mdir -i "$dir/b.img" ::/ | grep 'bytes free' | tr -dc 0-9)
  ((${free:-0} > left * 1024)) || { echo "test-freedos.sh: no free" \
    "space on a blank floppy" >&2; exit 1; }
  head -c $((free - left * 1024)) /dev/zero >"$dir/FILL"
  mcopy -i "$dir/b.img" "$dir/FILL" ::/
  boot "full$left" -drive "file=$dir/b.img,if=floppy,index=1,format=raw"
done

# --- A write-protected floppy, and a drive without a disk.
for kind in protected nodisk; do
  printf '%s\n' "SET FBB=B:\\FBB" "A:\\TALLYMOR.COM A:\\REP.TXT>A:\\OUT.TXT" \
    "ECHO %ERRORLEVEL%>A:\\ST.TXT" | floppy "$kind"
  dir=$work/$kind
  report TETRIS.SC >"$dir/REP.TXT"
  mcopy -i "$dir/a.img" "$dir/REP.TXT" ::/
done
dir=$work/protected
blank_floppy "$dir/b.img" 1440
printf 'OLD\r\n' >"$dir/TETRIS.SC"
mmd -i "$dir/b.img" ::/FBB
mcopy -i "$dir/b.img" "$dir/TETRIS.SC" ::/FBB/
cp "$dir/b.img" "$dir/b.before"
boot protected -drive "file=$dir/b.img,if=floppy,index=1,format=raw,readonly=on"
boot nodisk -drive "if=floppy,index=1"

# --- APPEL.BAT at each fill level of the shell's environment (512
# bytes): four variables of 100 bytes and a fifth of each length that
# leaves from 26 bytes down to 2, with FBB set beforehand or not. Each level has a folder of its own (Lnn) and its copy
# of APPEL.BAT, whose one FBB folder is the level's.
filler=$(head -c 100 /dev/zero | tr '\0' x)
appel_levels() {  # NAME, FBB-BEFORE (yes or no), the lengths FROM TO
  local dir=$work/$1 n=0
  mkdir -p "$dir/files"
  for ((length = $3; length <= $4; length += 1, ++n)); do
    local l
    l=$(printf 'L%02d' "$n")
    mkdir -p "$dir/files/$l/FBB"
    report TETRIS.SC >"$dir/files/$l/REP.TXT"
    sed "s/C:\\\\FBB/B:\\\\$l\\\\FBB/" examples/dos/appel.bat | sed 's/$/\r/' \
      >"$dir/files/$l/APPEL.BAT"
    printf '%s\n' "SET F5=" "SET FBB="
    [[ $2 == yes ]] && echo "SET FBB=B:\\$l\\FBB"
    printf '%s\n' "SET F5=$(head -c "$length" /dev/zero | tr '\0' x)" \
      "SET>B:\\$l\\ENV.TXT" \
      "CALL B:\\$l\\APPEL.BAT B:\\$l\\REP.TXT" \
      "ECHO %ERRORLEVEL%>B:\\$l\\ST.TXT" \
      "IF \"%FBB%\"==\"\" ECHO FBB unset>B:\\$l\\NOSET.TXT"
  done | { printf 'SET F%d=%s\n' 1 "$filler" 2 "$filler" 3 "$filler" \
    4 "$filler"; cat; } | floppy "$1"
  blank_floppy "$dir/b.img" 1440
  mcopy -s -i "$dir/b.img" "$dir"/files/L* ::/
  boot "$1" -drive "file=$dir/b.img,if=floppy,index=1,format=raw"
}
appel_machines=()
# Lengths for 26 to 2 bytes left, each run in two machines.
for half in 0 1; do
  appel_levels "appelset$half" yes $((20 + 13 * half)) $((32 + 12 * half))
  appel_levels "appelnew$half" no $((35 + 13 * half)) $((47 + 12 * half))
  appel_machines+=("appelset$half" "appelnew$half")
done

# --- A Ctrl-C typed with BREAK ON during a run that makes 300 score files.
printf '%s\n' "BREAK ON" "SET FBB=C:\\FBB" "A:\\MARK.COM" \
  "A:\\TALLYMOR.COM C:\\REP.TXT>C:\\OUT.TXT" "ECHO %ERRORLEVEL%>C:\\ST.TXT" |
  floppy break
dir=$work/break
for ((i = 0; i < 300; ++i)); do report "N$i.SC"; done >"$dir/REP.TXT"
fat16_disk "$dir/c.img"
mmd -i "$dir/c.img@@1M" ::/FBB
mcopy -i "$dir/c.img@@1M" "$dir/REP.TXT" ::/
boot break -drive "file=$dir/c.img,format=raw"
# The key once the run has begun: two seconds after MARK.COM, when the
# program has long taken the break's vector, and well inside a run that
# takes several times that (the machine ran 30 s and more on a busy host).
polled marked break 1 || true
sleep 2
monitor break "sendkey ctrl-c" >/dev/null
# The screen until the machine ends, the last one kept, and N for the
# shell's question whether to end the batch file, which follows the run.
(
  for ((i = 0; i < deadline * 2; ++i)); do
    monitor break "pmemsave 0xb8000 4000 screen.new" >/dev/null 2>&1 ||
      exit 0
    sleep 0.3
    [[ -s "$dir/screen.new" ]] && mv "$dir/screen.new" "$dir/screen.bin"
    monitor break "sendkey n" >/dev/null 2>&1 || exit 0
  done
) &
screens=$!

# --- A disk that goes away during a run: B: ejected while the run files
# 300 reports into it, once the sixth score file stands on the floppy
# (each score file is committed before the next one is opened, so its
# entry reaches the image at once).
printf '%s\n' "SET FBB=B:\\FBB" \
  "A:\\TALLYMOR.COM A:\\REP.TXT>A:\\OUT.TXT" "ECHO %ERRORLEVEL%>A:\\ST.TXT" |
  floppy gone
dir=$work/gone
for ((i = 0; i < 300; ++i)); do report "N$i.SC"; done >"$dir/REP.TXT"
mcopy -i "$dir/a.img" "$dir/REP.TXT" ::/
blank_floppy "$dir/b.img" 1440
mmd -i "$dir/b.img" ::/FBB
boot gone -drive "file=$dir/b.img,if=floppy,index=1,format=raw"
polled grep -qa 'N5      SC ' "$dir/b.img" || true
monitor gone "eject -f floppy1" >/dev/null

# --- Commits: the writes the disk C: takes for a run that files one
# report, and for one that files 50 into the same file, its name in three
# spellings. Each run waits behind MARK.COM and PAUSE until the writes so
# far are read from qemu's monitor, which counts none for a floppy.
spellings=(TETRIS.SC tetris.sc Tetris.Sc)
printf '%s\n' "SET FBB=C:\\FBB" \
  "A:\\MARK.COM" PAUSE "A:\\TALLYMOR.COM A:\\ONE.TXT>A:\\OUT1.TXT" \
  "ECHO %ERRORLEVEL%>A:\\ST1.TXT" \
  "A:\\MARK.COM" PAUSE "A:\\TALLYMOR.COM A:\\MANY.TXT>A:\\OUT2.TXT" \
  "ECHO %ERRORLEVEL%>A:\\ST2.TXT" "A:\\MARK.COM" PAUSE | floppy commits
dir=$work/commits
report TETRIS.SC >"$dir/ONE.TXT"
for ((i = 0; i < 50; ++i)); do report "${spellings[i % 3]}"; done >"$dir/MANY.TXT"
mcopy -i "$dir/a.img" "$dir/ONE.TXT" "$dir/MANY.TXT" ::/
fat16_disk "$dir/c.img"
printf 'OLD\r\n' >"$dir/TETRIS.SC"
mmd -i "$dir/c.img@@1M" ::/FBB
mcopy -i "$dir/c.img@@1M" "$dir/TETRIS.SC" ::/FBB/
boot commits -drive "file=$dir/c.img,format=raw"
(
  for mark in 1 2 3; do
    polled marked commits $mark || exit 0
    monitor commits "info blockstats" | tr -d '\r' |
      grep -ao 'ide0-hd0: .*' | grep -o 'wr_operations=[0-9]*' |
      tr -dc 0-9 >"$dir/writes$mark"
    monitor commits "sendkey ret" >/dev/null
  done
) &
commits=$!

# --- The checks, machine by machine.
for name in fat12_1 fat12_2 fat16_1 fat16_2; do
  check "$name: the machine ended" ended "$name"
  dir=$work/$name
  mkdir "$dir/dos"
  if [[ $name == fat12* ]]; then
    mcopy -s -i "$dir/b.img" '::/D*' "$dir/dos/"
  else
    mcopy -s -i "$dir/c.img@@1M" '::/D*' "$dir/dos/"
  fi
  check "$name: TALLYMOR.COM leaves the bytes the Linux program leaves" \
    diff -r "$dir/linux" "$dir/dos"
  statuses=$(cat "$dir"/linux/D*/ST.TXT | tr -d '\r' | sort -un | tr '\n' ' ')
  echo "test-freedos.sh: $name: $diff_cases cases, exit statuses $statuses"
  check "$name: the cases reach several endings" \
    test "$(wc -w <<<"$statuses")" -ge 3
done

least=""
for ((part = 0; part < parts; ++part)); do
  dir=$work/blocks$part
  check "blocks$part: the machine ended, no block halted DOS" \
    ended "blocks$part"
  tr -d '\r' <"$dir/debug.txt" >"$dir/lines"
  check "blocks$part: HOLE.COM went through its range" \
    grep -qx done "$dir/lines"
  filed=0
  while read -r block what status rest; do
    [[ $block == done ]] && continue
    n=$((16#$block))
    if ((n < image_paragraphs)); then
      want="exec 0008 chain intact"
    elif [[ -z "$least" && $what == status && $status == 0000 ]]; then
      least=$n
      want="status 0000 chain intact"
    elif [[ -n "$least" ]]; then
      want="status 0000 chain intact"
    else
      want="status 0008 chain intact"
    fi
    [[ $status == 0000 ]] && filed=$((filed + 1))
    check "block $n paragraphs: $want" same "$want" "$what $status $rest"
  done <"$dir/lines"
  want=$(printf 'OLD\n'; for ((i = 0; i < filed; ++i)); do report TETRIS.SC | tr -d '\r'; done)
  check "blocks$part: the score file holds one report per run that filed" \
    same "$want" "$(dos_text "$dir/a.img" ::/FBB/TETRIS.SC)"
done
echo "test-freedos.sh: blocks $first to $last paragraphs: below" \
  "$image_paragraphs DOS refuses the program (8), below ${least:-none} it" \
  "stops with 8, from there on it files"
check "docs/dos.md gives TALLYMOR.COM's size" grep -q \
  "TALLYMOR.COM is about $(((size + 512) / 1024)) KiB ($(commas "$size") bytes)" \
  docs/dos.md
check "docs/dos.md gives the size of file and segment prefix" grep -q \
  "($(commas $((size + 256))) bytes, with the$" docs/dos.md
# The sysop's texts of the DOS zip fit a DOS screen.
for text in docs/dos.md examples/dos/appel.bat; do
  check "$text: no line over 79 columns" \
    awk 'length > 79 {print FILENAME ": " FNR; bad = 1} END {exit bad}' "$text"
done
symbol() { nm "$root/build-dos/tallymoor.elf" | awk -v n="$1" '$3 == n {print $1}'; }
check "docs/dos.md gives the linker's stack and least heap" grep -q \
  "$((16#$(symbol __stack_size) / 1024)) KiB of stack and at least $((16#$(symbol __heap_min) / 1024)) KiB" \
  docs/dos.md
check "docs/dos.md gives the least block that files on FreeDOS" \
  same "A block of $(commas "${least:-0}") paragraphs ($(commas \
    $((${least:-0} * 16))) bytes)" "$doc_block"

for left in 0 3; do
  dir=$work/full$left
  check "full disk, $left KiB left: the machine ended" ended "full$left"
  check "full disk, $left KiB left: 101" \
    same 101 "$(dos_text "$dir/a.img" ::/ST.TXT)"
  check "full disk, $left KiB left: the stop's message" \
    same "Runtime error 101 at 0001:00C0." "$(dos_text "$dir/a.img" ::/OUT.TXT)"
  check "full disk, $left KiB left: cut back to its whole reports" \
    same "$(printf 'OLD\n%s' "$(tr -d '\r' <<<"$first_report")")" \
    "$(dos_text "$dir/b.img" ::/FBB/B.SC)"
  check "full disk, $left KiB left: the file system is clean" \
    fsck.fat -n "$dir/b.img" >/dev/null
done

dir=$work/protected
check "write-protected: back at the batch file" ended protected
check "write-protected: 150" same 150 "$(dos_text "$dir/a.img" ::/ST.TXT)"
check "write-protected: the stop's message" \
  same "Runtime error 150 at 0001:0130." "$(dos_text "$dir/a.img" ::/OUT.TXT)"
check "write-protected: the floppy unchanged" cmp -s "$dir/b.before" "$dir/b.img"
dir=$work/nodisk
check "no disk in B:: back at the batch file" ended nodisk
# qemu's BIOS answers an empty drive with what DOS calls a general failure.
check "no disk in B:: 162" same 162 "$(dos_text "$dir/a.img" ::/ST.TXT)"
check "no disk in B:: the stop's message" \
  same "Runtime error 162 at 0001:0030." "$(dos_text "$dir/a.img" ::/OUT.TXT)"

dir=$work/gone
check "disk gone: back at the batch file" ended gone
gone_status=$(dos_text "$dir/a.img" ::/ST.TXT)
# A failure, never a hang or a prompt: not ready (152), a general failure
# (162, qemu's BIOS for an empty drive), or, as FreeDOS answers a write
# to the ejected floppy, one that took fewer bytes: a full disk (101).
check "disk gone: 101, 152 or 162, not $gone_status" \
  grep -qx -e 101 -e 152 -e 162 <<<"$gone_status"
echo "$me: disk gone during the run: $gone_status"
check "disk gone: the stop's message" grep -q \
  "^Runtime error $gone_status at " <<<"$(dos_text "$dir/a.img" ::/OUT.TXT)"

# Each level: the environment's free bytes from SET's listing (each
# entry and its NUL, and the NUL that ends them), then filed and deleted
# with 0, or kept and unfiled: with another status, or without FBB, which
# could not be set, and the status it had.
for name in "${appel_machines[@]}"; do
  check "$name: the machine ended" ended "$name"
  dir=$work/$name
  mkdir "$dir/back"
  mcopy -s -i "$dir/b.img" '::/L*' "$dir/back/"
  summary=""
  for level in "$dir"/back/L*; do
    check "$name, ${level##*/}: the level ran" test -e "$level/ST.TXT"
    [[ -e "$level/ST.TXT" ]] || continue
    used=$(tr -d '\r' <"$level/ENV.TXT" |
      awk '{n += length($0) + 1} END {print n + 1}')
    free=$((512 - used))
    status=$(tr -d '\r\n' <"$level/ST.TXT")
    filed=no
    [[ -e "$level/FBB/TETRIS.SC" ]] && filed=yes
    kept=no
    [[ -e "$level/REP.TXT" ]] && kept=yes
    summary+=" $free:$filed/$kept/$status"
    if [[ $filed == yes ]]; then
      check "$name, $free bytes free: filed once, deleted, 0" \
        same "$(report TETRIS.SC) no 0" \
        "$(cat "$level/FBB/TETRIS.SC") $kept $status"
    elif [[ -e "$level/NOSET.TXT" ]]; then
      # FBB could not be set, so nothing ran: the status is the one before.
      check "$name, $free bytes free: kept, unfiled, FBB could not be set" \
        same yes "$kept"
    else
      check "$name, $free bytes free: not filed, kept, not 0" \
        same "yes 1" "$kept $((status != 0))"
    fi
  done
  echo "test-freedos.sh: $name (free bytes:filed/kept/status):$summary"
done

dir=$work/break
check "break: the machine ended" ended break
wait "$screens" || true
check "break: 255, everything filed after the break" \
  same 255 "$(dos_text "$dir/c.img@@1M" ::/ST.TXT)"
filed_all=yes
for ((i = 0; i < 300; ++i)); do
  [[ "$(mtype -i "$dir/c.img@@1M" "::/FBB/N$i.SC" 2>/dev/null)" == \
     "$(report "N$i.SC")" ]] || { filed_all=no; break; }
done
check "break: every score file filed once, whole" same yes "$filed_all"
check "break: ^C on the screen" \
  python3 -c "import sys; sys.exit(b'^C' not in bytes(open(sys.argv[1],'rb').read()[::2]))" \
  "$dir/screen.bin"

dir=$work/commits
check "commits: the machine ended" ended commits
wait "$commits" || true
check "commits: both runs 0" same "0 0" \
  "$(dos_text "$dir/a.img" ::/ST1.TXT) $(dos_text "$dir/a.img" ::/ST2.TXT)"
check "commits: every report filed once, in one file" same \
  "$(printf 'OLD\n'; tr -d '\r' <"$dir/ONE.TXT"; tr -d '\r' <"$dir/MANY.TXT")" \
  "$(dos_text "$dir/c.img@@1M" ::/FBB/TETRIS.SC)"
writes() { cat "$dir/writes$1" 2>/dev/null || echo 0; }
one=$(($(writes 2) - $(writes 1))) many=$(($(writes 3) - $(writes 2)))
echo "$me: writes to the disk: $one for one report, $many for 50 into one file"
# Each commit writes the file's directory entry at least: one a report
# would make at least 50 writes.
check "commits: 50 reports into one file take fewer writes than reports" \
  test "$one" -gt 0 -a "$many" -lt 50

echo "test-freedos.sh: seconds each machine ran:$times"
echo "test-freedos.sh: TALLYMOR.COM $size bytes; $((SECONDS - start)) s"
echo "$passed passed, $failed failed"
((failed == 0))
