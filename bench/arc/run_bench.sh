#!/bin/sh
# Decode throughput of our ARC extractor against nomarch on the same archives,
# in one run: both extract each archive into an empty folder, timed with
# hyperfine (or /usr/bin/time when hyperfine is missing); prints the ratio.
#
#   bench/arc/run_bench.sh [DRIVER]
# DRIVER defaults to build/bench/bin/arc_extract_driver (cmake --preset bench
# && cmake --build --preset bench --target arc_extract_driver).
# Needs: arc and nomarch (to make and to read the archives).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/compare_timing.sh"
driver=${1:-$root/build/bench/bin/arc_extract_driver}
[ -x "$driver" ] || { echo "driver not built: $driver" >&2; exit 2; }
for tool in arc nomarch; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"

# About 8 MiB each: text (the licences shipped with the system, repeated) and
# binary (the driver itself and other programs, repeated).
i=0
while [ $i -lt 40 ]; do cat /usr/share/common-licenses/* ; i=$((i + 1)); done |
  head -c 8388608 > "$work/src/TEXT.TXT"
i=0
while [ $i -lt 20 ]; do cat "$driver" /usr/bin/arc /usr/bin/nomarch; i=$((i + 1)); done |
  head -c 8388608 > "$work/src/BINARY.BIN"
(cd "$work/src" && arc anw "$work/crunch.arc" TEXT.TXT BINARY.BIN >/dev/null \
  && arc anwq "$work/squash.arc" TEXT.TXT BINARY.BIN >/dev/null)

# MiB of unpacked output per second.
speed() { awk -v s="$1" 'BEGIN { printf "%.1f MiB/s", 16 / s }'; }

for archive in crunch squash; do
  arcfile="$work/$archive.arc"
  echo "== $archive.arc ($(nomarch -lv "$arcfile" | awk '{print $1, $2, $3}' | tr '\n' ' '))"
  ours="$driver $arcfile $work/ours"
  theirs="cd $work/theirs && nomarch $arcfile >/dev/null"
  time_pair "rm -rf $work/ours $work/theirs && mkdir $work/ours $work/theirs" \
    "$work/$archive.csv" nomarch "$ours" "$theirs"
  # Same bytes out of both, or the timing means nothing.
  rm -rf "$work/ours" "$work/theirs" && mkdir "$work/ours" "$work/theirs"
  sh -c "$ours" && sh -c "$theirs"
  cmp -s "$work/ours/TEXT.TXT" "$work/theirs/text.txt" &&
    cmp -s "$work/ours/BINARY.BIN" "$work/theirs/binary.bin" ||
    { echo "outputs differ" >&2; exit 1; }
  echo "$archive: quarno $(speed "$ours_s"), nomarch $(speed "$theirs_s")," \
    "quarno/nomarch throughput ratio $(ratio "$theirs_s" "$ours_s")"
done
