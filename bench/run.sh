#!/usr/bin/env bash
# run.sh: measures tallymoor against its yardsticks side by side and writes
# the figures, with a description of the machine, into docs/benchmarks.md
# (between the "figures" markers; the text around them is left alone).
#
#   bench/run.sh [--rounds N] [--no-write] [--program PATH]
#
# --program measures another build of tallymoor (another version's, for a
# baseline) in place of build-bench/tallymoor; the doc is then not written.
#
# Needs cmake, a C and C++ compiler, hyperfine, awk, dd, cat and /usr/bin/time
# (Debian: apt-get install cmake g++ hyperfine time libbenchmark-dev). Builds
# in build-bench/ and works in a temporary directory under ${TMPDIR:-/tmp},
# which must hold about 200 MiB.
. "$(dirname "$0")/../scripts/lib.sh"

rounds=5
write_doc=1
program=
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --no-write) write_doc=0; shift ;;
    --program) program=$(readlink -f "$2"); write_doc=0; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--no-write] [--program PATH]" >&2; exit 2 ;;
  esac
done

for tool in cmake cc hyperfine awk dd cat /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

build bench >/dev/null
tallymoor=${program:-$root/build-bench/tallymoor}
yardsticks=$root/build-bench/yardsticks
mkdir -p "$yardsticks"
# The C yardsticks are built static, as tallymoor is, so that no program
# in the comparison pays for dynamic linking.
cc -O2 -static -std=c11 -o "$yardsticks/noop" bench/noop.c
cc -O2 -static -std=c11 -o "$yardsticks/design_floor" bench/design_floor.c

work=$(mktemp -d "${TMPDIR:-/tmp}/tallymoor-bench.XXXXXX")
at_exit 'rm -rf "$work"'
echo "run.sh: generating inputs in $work" >&2
bench/make_inputs.sh "$work/in" 1 4 16 64
in=$work/in

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.3f", s * 1000 }'; }

# --- The three filers must write the same bytes, or the race means nothing.
mkdir -p "$work/check/tallymoor" "$work/check/floor" "$work/check/awk"
FBB=$work/check/tallymoor "$tallymoor" "$in/bulk-4M.txt"
"$yardsticks/design_floor" "$in/bulk-4M.txt" "$work/check/floor"
FBB=$work/check/awk awk -f bench/awk_filer.awk "$in/bulk-4M.txt"
diff -r "$work/check/tallymoor" "$work/check/floor" >/dev/null ||
  { echo "run.sh: design_floor files differently from tallymoor" >&2; exit 1; }
diff -r "$work/check/tallymoor" "$work/check/awk" >/dev/null ||
  { echo "run.sh: the awk filer files differently from tallymoor" >&2; exit 1; }
rm -rf "$work/check"

# --- A typical run: one report of 20 lines into an existing 64 KiB file.
typical=$work/typical
mkdir -p "$typical/fbb"
cp "$in/typical/report.txt" "$typical/report.txt"
typical_names=(noop tallymoor awk)
typical_commands=(
  "$yardsticks/noop"
  "$tallymoor $typical/report.txt"
  "awk -f $root/bench/awk_filer.awk $typical/report.txt"
)
declare -A typical_medians
for ((round = 1; round <= rounds; round++)); do
  echo "run.sh: typical run, round $round of $rounds" >&2
  args=()
  for i in "${!typical_names[@]}"; do
    args+=(-n "${typical_names[i]}" "${typical_commands[i]}")
  done
  # No shell between hyperfine and the program: a shell would cost more
  # than the run itself. FBB reaches every command from hyperfine's own
  # environment.
  FBB=$typical/fbb hyperfine -N --style none --warmup 20 --runs 300 \
    --prepare "cp $in/typical/TETRIS.SC $typical/fbb/TETRIS.SC" \
    --export-csv "$work/typical-$round.csv" "${args[@]}" >/dev/null
  for name in "${typical_names[@]}"; do
    typical_medians[$name]+="$(median_of "$work/typical-$round.csv" "$name") "
  done
done

# --- Bulk: 64 MiB, about 100,000 reports over 16 score files.
bulk=$work/bulk
bulk_names=(design_floor tallymoor awk dd_bs128 cat)
bulk_commands=(
  "$yardsticks/design_floor $in/bulk-64M.txt $bulk/fbb"
  "$tallymoor $in/bulk-64M.txt"
  "awk -f $root/bench/awk_filer.awk $in/bulk-64M.txt"
  "dd if=$in/bulk-64M.txt of=$bulk/copy bs=128 status=none"
  "cat $in/bulk-64M.txt > $bulk/copy"
)
declare -A bulk_medians
for ((round = 1; round <= rounds; round++)); do
  echo "run.sh: bulk, round $round of $rounds" >&2
  args=()
  for i in "${!bulk_names[@]}"; do
    args+=(-n "${bulk_names[i]}" "${bulk_commands[i]}")
  done
  # Every run starts from an empty FBB directory, so the 16 score files are
  # created by the first report for each and appended to after that. The
  # sync keeps the last run's write-back out of the next one.
  FBB=$bulk/fbb hyperfine --style none --warmup 1 --runs 5 \
    --prepare "rm -rf $bulk && mkdir -p $bulk/fbb && sync" \
    --export-csv "$work/bulk-$round.csv" "${args[@]}" >/dev/null
  for name in "${bulk_names[@]}"; do
    bulk_medians[$name]+="$(median_of "$work/bulk-$round.csv" "$name") "
  done
done

# The median over the rounds of one command's median against another's,
# each pair taken from the same round.
median_ratio() {
  local -n medians=$1
  paired_ratio "${medians[$2]}" "${medians[$3]}"
}
median_time() {
  local -n medians=$1
  tr ' ' '\n' <<<"${medians[$2]}" | awk 'NF' | median
}

# --- FBB's directory: 1,000 reports into 10 score files beside 10, 1,000
# and 10,000 other files, named in the files' own case and in other case,
# and 1,000 reports into 1,000 new score files there.
scale_sizes=(10 1000 10000)
declare -A fbb_medians
for ((round = 1; round <= rounds; round++)); do
  echo "run.sh: FBB's directory, round $round of $rounds" >&2
  for others in "${scale_sizes[@]}"; do
    dir=$in/scale/fbb-$others
    # Each run starts from the same 10 score files and no new ones.
    FBB=$dir hyperfine -N --style none --warmup 2 --runs 15 \
      --prepare "sh -c 'cp $in/scale/scores/* $dir/ && rm -f $dir/N????.SC'" \
      --export-csv "$work/fbb-$others-$round.csv" \
      -n own "$tallymoor $in/scale/own.txt" \
      -n other "$tallymoor $in/scale/other.txt" >/dev/null
    FBB=$dir hyperfine -N --style none --warmup 1 --runs 3 \
      --prepare "sh -c 'rm -f $dir/N????.SC'" \
      --export-csv "$work/fbb-new-$others-$round.csv" \
      -n new "$tallymoor $in/scale/new.txt" >/dev/null
    for name in own other; do
      fbb_medians[$name-$others]+="$(median_of "$work/fbb-$others-$round.csv" "$name") "
    done
    fbb_medians[new-$others]+="$(median_of "$work/fbb-new-$others-$round.csv" new) "
  done
done

# --- Scaling: time and peak memory at 1, 4, 16 and 64 MiB.
scale=$work/scale
scaling_rows=""
for mib in 1 4 16 64; do
  echo "run.sh: scaling, $mib MiB" >&2
  FBB=$scale/fbb hyperfine -N --style none --warmup 1 --runs 7 \
    --prepare "sh -c 'rm -rf $scale && mkdir -p $scale/fbb && sync'" \
    --export-csv "$work/scale-$mib.csv" -n tallymoor \
    "$tallymoor $in/bulk-${mib}M.txt" >/dev/null
  seconds=$(median_of "$work/scale-$mib.csv" tallymoor)
  peak=0
  floor_peak=0
  for _ in 1 2 3; do
    rm -rf "$scale" && mkdir -p "$scale/fbb"
    kib=$(FBB=$scale/fbb /usr/bin/time -f %M "$tallymoor" "$in/bulk-${mib}M.txt" 2>&1 >/dev/null)
    ((kib > peak)) && peak=$kib
    rm -rf "$scale" && mkdir -p "$scale/fbb"
    kib=$(/usr/bin/time -f %M "$yardsticks/design_floor" "$in/bulk-${mib}M.txt" "$scale/fbb" 2>&1 >/dev/null)
    ((kib > floor_peak)) && floor_peak=$kib
  done
  reports=$(grep -c HIGHSCORE "$in/bulk-${mib}M.txt" | awk '{ print $1 / 2 }')
  scaling_rows+="$(awk -v mib="$mib" -v s="$seconds" -v peak="$peak" \
    -v floor_peak="$floor_peak" -v reports="$reports" 'BEGIN {
      printf "| %d MiB | %d | %.1f | %.2f | %.2f | %d | %d |\n",
        mib, reports, s * 1000, s * 1000 / mib, s * 1e6 / reports, peak, floor_peak }')"$'\n'
done

# --- ReadLine and WriteLine on their own.
micro=$("$root/build-bench/bench/line_file_bench" --benchmark_min_time=0.2 \
  --benchmark_format=csv 2>/dev/null | awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) col[$i] = i; next }
  col["name"] { gsub(/"/, "", $col["name"])
                printf "| %s | %.0f | %.1f |\n", $col["name"], $col["cpu_time"],
                  $col["bytes_per_second"] / 1048576 }')

fbb_rows=""
for others in "${scale_sizes[@]}"; do
  fbb_rows+="$(printf '| %s | %s | %s | %s | %s | %s |' "$others" \
    "$(ms "$(median_time fbb_medians "own-$others")")" \
    "$(ms "$(median_time fbb_medians "other-$others")")" \
    "$(median_ratio fbb_medians "other-$others" "own-$others")" \
    "$(ms "$(median_time fbb_medians "new-$others")")" \
    "$(median_ratio fbb_medians "new-$others" "own-$others")")"$'\n'
done
other_ratios=$(for others in "${scale_sizes[@]}"; do
  median_ratio fbb_medians "other-$others" "own-$others"; echo; done | paste -sd/ - | sed 's|/|, |g')

typical_ratio=$(median_ratio typical_medians tallymoor noop)
awk_typical_ratio=$(median_ratio typical_medians awk noop)
bulk_ratio=$(median_ratio bulk_medians tallymoor design_floor)

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
memory=$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo 2>/dev/null || true)
system=$( (. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME") || uname -s)
filesystem=$(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work")
awk_name=$(readlink -f "$(command -v awk)" | xargs basename)

figures=$(cat <<EOF
Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/run.sh --rounds $rounds${program:+ --program $program}\`.

Machine: ${cpu:-unknown CPU}, $(nproc) logical CPUs, ${memory:-unknown memory};
$system, Linux $(uname -r); work files on $filesystem. Compilers:
$(c++ --version | head -n 1) and $(cc --version | head -n 1);
$(hyperfine --version); awk is $awk_name.

Each figure is a median. A ratio is taken within one round, between two
commands measured one right after the other, and the median of the
$rounds rounds is shown.

**Typical run** (one report of 20 lines from a 2 KiB report file into an
existing 64 KiB score file; 300 runs per command and round, no shell):

| Command | Median time (ms) | Ratio to the no-op |
|---|---|---|
| static no-op C program | $(ms "$(median_time typical_medians noop)") | 1.000 |
| tallymoor | $(ms "$(median_time typical_medians tallymoor)") | $typical_ratio |
| awk filer | $(ms "$(median_time typical_medians awk)") | $awk_typical_ratio |

**Bulk** (a 64 MiB report file, about 100,000 reports over 16 score files,
written into an empty FBB directory; 5 runs per command and round):

| Command | Median time (ms) | Ratio to the design floor | Ratio to dd bs=128 |
|---|---|---|---|
$(for name in "${bulk_names[@]}"; do
  printf '| %s | %s | %s | %s |\n' "$name" "$(ms "$(median_time bulk_medians "$name")")" \
    "$(median_ratio bulk_medians "$name" design_floor)" \
    "$(median_ratio bulk_medians "$name" dd_bs128)"
done)

**FBB's directory** (tallymoor, 1,000 reports into its 10 score files,
of 4 KiB at the start of every run, beside the number of other files
given; the score names in the files' own case, capitals, and in small
letters; and 1,000 reports into 1,000 new score files in the same
directory; 15 runs per command and round, 3 for the new files):

| Other files in FBB's directory | Own case (ms) | Other case (ms) | Other case to own case | 1,000 new files (ms) | New files to own case |
|---|---|---|---|---|---|
${fbb_rows%$'\n'}

**Scaling** (tallymoor, 7 runs per size; peak memory is the largest
resident set of 3 runs, as \`/usr/bin/time\` reports it):

| Report file | Reports | Median time (ms) | ms per MiB | µs per report | Peak memory (KiB) | Design floor's peak (KiB) |
|---|---|---|---|---|---|---|
${scaling_rows%$'\n'}

**ReadLine and WriteLine** (\`build-bench/bench/line_file_bench\`, Google
Benchmark; "memory" files live in an in-memory file layer, so the figure is
the line rules' own cost, "disk" files are real files in the page cache):

| Benchmark | CPU time per pass (ns) | Throughput (MiB/s) |
|---|---|---|
$micro

Targets: typical run at most 1.25 times the no-op (measured
$typical_ratio); bulk at most 1.15 times the design floor (measured
$bulk_ratio); names in other case at most 2 times their own case at
every size of FBB's directory (measured $other_ratios); peak memory below
2048 KiB at every size.
EOF
)

echo "$figures"
if ((write_doc)); then
  doc=docs/benchmarks.md
  grep -q '^<!-- figures begin -->$' "$doc" ||
    { echo "run.sh: $doc has no figures markers" >&2; exit 1; }
  echo "$figures" >"$work/figures.md"
  awk -v figures_file="$work/figures.md" '
    /^<!-- figures begin -->$/ { print; while ((getline line < figures_file) > 0) print line; skip = 1; next }
    /^<!-- figures end -->$/ { skip = 0 }
    !skip' "$doc" >"$work/benchmarks.md"
  cp "$work/benchmarks.md" "$doc"
  echo "run.sh: figures written to $doc" >&2
fi
