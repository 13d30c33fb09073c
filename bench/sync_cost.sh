#!/usr/bin/env bash
# sync_cost.sh: what the syncs cost, on ext4 (a loop image made
# and mounted here) and on tmpfs, against two floors: for a typical run
# the static no-op and bench/sync_floor.c, which appends one report with
# one write and syncs it, also for a report file of 100 reports into the
# one score file; for bulk (bench/make_inputs.sh's 1 MiB input,
# 1,561 reports over 16 new score files) bench/design_floor.c with and
# without its syncs.
#
#   bench/sync_cost.sh [--rounds N] [--baseline PATH]
#
# --baseline adds another build of tallymoor (one that does not sync, for
# the cost of the change) beside build-bench/tallymoor. Needs root (for
# the loop image and the mounts), hyperfine, mkfs.ext4 and losetup; builds
# in build-bench/. Prints two tables per file system: each figure is the
# median over the rounds, each ratio the median of the ratios taken
# within a round, between commands run one right after the other.
. "$(dirname "$0")/../scripts/lib.sh"

rounds=5
baseline=
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --baseline) baseline=$(readlink -f "$2"); shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--baseline PATH]" >&2; exit 2 ;;
  esac
done
((EUID == 0)) || { echo "sync_cost.sh: needs root for the ext4 image" >&2; exit 1; }
for tool in cmake cc hyperfine mkfs.ext4 losetup; do
  command -v "$tool" >/dev/null || { echo "sync_cost.sh: $tool is missing" >&2; exit 1; }
done

build bench tallymoor >/dev/null
tallymoor=$root/build-bench/tallymoor
yardsticks=$root/build-bench/yardsticks
mkdir -p "$yardsticks"
for c in noop design_floor sync_floor; do
  cc -O2 -static -std=c11 -o "$yardsticks/$c" "bench/$c.c"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tallymoor-sync-cost.XXXXXX")
loop=
cleanup() {
  umount "$work/ext4" "$work/tmpfs" 2>/dev/null || true
  [[ -n $loop ]] && losetup -d "$loop" 2>/dev/null || true
  rm -rf "$work"
}
at_exit cleanup
bench/make_inputs.sh "$work/in" 1 >/dev/null
in=$work/in

mkdir -p "$work/ext4" "$work/tmpfs"
truncate -s 256M "$work/ext4.img"
mkfs.ext4 -q -F "$work/ext4.img"
loop=$(losetup -f --show "$work/ext4.img")
mount "$loop" "$work/ext4"
mount -t tmpfs -o size=64m tmpfs "$work/tmpfs"

ms() { awk -v s="$1" 'BEGIN { printf "%.3f", s * 1000 }'; }

declare -A times
# Times one table's commands (the arrays TABLE and TABLE_commands) in one
# hyperfine run on file system $fs, and adds each one's median to times.
time_table() {  # TABLE FBB WARMUP RUNS PREPARE [HYPERFINE_OPTION...]
  local -n names=$1 commands=${1}_commands
  local i args=()
  for i in "${!names[@]}"; do args+=(-n "${names[i]}" "${commands[i]}"); done
  FBB=$2 hyperfine "${@:6}" --style none --warmup "$3" --runs "$4" \
    --prepare "$5" --export-csv "$work/$1.csv" "${args[@]}" >/dev/null
  for i in "${names[@]}"; do
    times[$fs-$1-$i]+="$(median_of "$work/$1.csv" "$i") "
  done
}
# The median over the rounds of one command's time against another's,
# each pair from the same round.
ratio() { paired_ratio "${times[$1]}" "${times[$2]}"; }
time_of() { tr ' ' '\n' <<<"${times[$1]}" | awk 'NF' | median; }

# The table of one kind of run on one file system: each command's median
# time, and its ratios to the two yardsticks named.
table() { # fs, kind, title, yardstick, its name, yardstick, its name, commands
  local fs=$1 kind=$2 title=$3 first=$4 first_name=$5 second=$6
  local second_name=$7 name
  shift 7
  echo
  echo "$fs, $title:"
  echo
  echo "| Command | Median time (ms) | Ratio to $first_name | Ratio to $second_name |"
  echo "|---|---|---|---|"
  for name; do
    echo "| $name | $(ms "$(time_of "$fs-$kind-$name")") |" \
      "$(ratio "$fs-$kind-$name" "$fs-$kind-$first") |" \
      "$(ratio "$fs-$kind-$name" "$fs-$kind-$second") |"
  done
}

for fs in ext4 tmpfs; do
  dir=$work/$fs
  typical=(noop sync_floor tallymoor)
  typical_commands=("$yardsticks/noop"
    "$yardsticks/sync_floor $dir/report.txt $dir/fbb/TETRIS.SC"
    "$tallymoor $dir/report.txt")
  # A game's report file of 100 reports into one score file: one sync.
  hundred=(noop sync_floor tallymoor)
  hundred_commands=("$yardsticks/noop"
    "$yardsticks/sync_floor $dir/report.txt $dir/fbb/TETRIS.SC"
    "$tallymoor $in/typical/reports100.txt")
  bulk=(design_floor design_floor_sync tallymoor)
  bulk_commands=("$yardsticks/design_floor $in/bulk-1M.txt $dir/bulk"
    "$yardsticks/design_floor $in/bulk-1M.txt $dir/bulk sync"
    "$tallymoor $in/bulk-1M.txt")
  if [[ -n $baseline ]]; then
    typical+=(baseline)
    typical_commands+=("$baseline $dir/report.txt")
    bulk+=(baseline)
    bulk_commands+=("$baseline $in/bulk-1M.txt")
    hundred+=(baseline)
    hundred_commands+=("$baseline $in/typical/reports100.txt")
  fi
  mkdir -p "$dir/fbb"
  cp "$in/typical/report.txt" "$dir/report.txt"
  prepare_typical="cp $in/typical/TETRIS.SC $dir/fbb/TETRIS.SC"
  for ((round = 1; round <= rounds; round++)); do
    echo "sync_cost.sh: $fs, round $round of $rounds" >&2
    time_table typical "$dir/fbb" 10 200 "$prepare_typical" -N
    time_table hundred "$dir/fbb" 3 20 "$prepare_typical" -N
    # Every run starts from an empty FBB directory; the sync keeps the
    # last run's write-back out of the next one.
    time_table bulk "$dir/bulk" 1 5 \
      "sh -c 'rm -rf $dir/bulk && mkdir $dir/bulk && sync'"
  done
  table "$fs" typical \
    "typical run (one report into a 64 KiB score file; 200 runs per command and round)" \
    noop "the no-op" sync_floor "the syncing floor" "${typical[@]}"
  table "$fs" hundred \
    "100 reports into the 64 KiB score file (20 runs per command and round)" \
    noop "the no-op" sync_floor "the syncing floor" "${hundred[@]}"
  table "$fs" bulk \
    "bulk (1 MiB, 1,561 reports into 16 new score files; 5 runs per command and round)" \
    design_floor "the design floor" \
    design_floor_sync "the design floor with syncs" "${bulk[@]}"
done
