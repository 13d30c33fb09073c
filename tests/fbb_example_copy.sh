# fbb_example_copy.sh: sourced by the tests of examples/fbb-linux with
# $program set to the tallymoor to run. Makes $work, a temporary directory
# removed at exit, with the example's scripts in $work/bin read from this
# run's file of paths: scores, reports and the log file in $work, the
# system log socket looked for at $work/dev-log (absent, so the log file
# is used), timeout's limit taken from $TEST_LIMIT (5 unless set), and the
# refusal of root left out, since the tests may run as root.
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/scores" "$work/reports"
printf '%s\n' "scores=$work/scores" "reports=$work/reports" \
  "tallymoor=$program" "file_scores=$work/bin/file-scores" \
  "log_file=$work/log" >"$work/paths"
for script in file-scores file-kept hiscore; do
  sed -e "s|^paths=/etc/tallymoor/paths$|paths=$work/paths|" \
    -e 's|if \[ "$(id -u)" = 0 \]; then|if false; then|' \
    -e "s|\[ -S /dev/log \]|[ -S $work/dev-log ]|" \
    -e 's|timeout \(.*\)5 "$tallymoor"|timeout \1${TEST_LIMIT:-5} "$tallymoor"|' \
    "$here/examples/fbb-linux/$script" >"$work/bin/$script"
  chmod 755 "$work/bin/$script"
done
for line in "paths=$work/paths" 'if false; then' "if [ -S $work/dev-log ]" \
  'output=$(timeout --preserve-status ${TEST_LIMIT:-5} "$tallymoor" "$1" 2>&1)'; do
  grep -qF -- "$line" "$work/bin/file-scores" ||
    { echo "FAIL: the wrapper has no line $line" >&2; exit 1; }
done
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
