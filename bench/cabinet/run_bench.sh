#!/bin/sh
# Our cabinet reader against cabextract and our cabinet writer against gcab on
# the same data, in one run: each extracts each cabinet into an empty folder,
# and each makes an MSZIP cabinet of the sample files; timed with hyperfine (or
# /usr/bin/time when hyperfine is missing); prints the ratios.
#
#   bench/cabinet/run_bench.sh [DRIVER] [MIB]
# DRIVER defaults to build/bench/bin/cabinet_extract_driver (cmake --preset bench
# && cmake --build --preset bench --target cabinet_extract_driver
# cabinet_create_driver); the create driver is taken from the same folder. MIB
# is the size of each of the two sample files (default 2).
# Needs: gcab and cabextract.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/compare_timing.sh"
driver=${1:-$root/build/bench/bin/cabinet_extract_driver}
mib=${2:-2}
[ -x "$driver" ] || { echo "driver not built: $driver" >&2; exit 2; }
driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")
creator=$(dirname "$driver")/cabinet_create_driver
[ -x "$creator" ] || { echo "driver not built: $creator" >&2; exit 2; }
for tool in gcab cabextract; do
  command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
bytes=$((mib * 1048576))

# Text (the licences shipped with the system, repeated) and binary (programs).
i=0
while [ $i -lt 40 ]; do cat /usr/share/common-licenses/* ; i=$((i + 1)); done |
  head -c $bytes > "$work/src/text.txt"
i=0
while [ $i -lt 20 ]; do cat "$driver" /usr/bin/cabextract /usr/bin/gcab; i=$((i + 1)); done |
  head -c $bytes > "$work/src/binary.bin"
(cd "$work/src" && gcab -c "$work/stored.cab" text.txt binary.bin &&
  gcab -c -z "$work/mszip.cab" text.txt binary.bin)

speed() { awk -v s="$1" -v m="$mib" 'BEGIN { printf "%.1f MiB/s", 2 * m / s }'; }

for cabinet in stored mszip; do
  cabfile="$work/$cabinet.cab"
  echo "== $cabinet.cab ($(wc -c < "$cabfile") bytes for $((2 * mib)) MiB)"
  ours="$driver $cabfile $work/ours"
  theirs="cabextract -q -d $work/theirs $cabfile"
  time_pair "rm -rf $work/ours $work/theirs && mkdir $work/ours $work/theirs" \
    "$work/$cabinet.csv" cabextract "$ours" "$theirs"
  # Same bytes out of both, or the timing means nothing.
  rm -rf "$work/ours" "$work/theirs" && mkdir "$work/ours" "$work/theirs"
  sh -c "$ours" && sh -c "$theirs"
  for f in text.txt binary.bin; do
    cmp -s "$work/ours/$f" "$work/theirs/$f" || { echo "outputs differ: $f" >&2; exit 1; }
  done
  echo "$cabinet: quarno $(speed "$ours_s"), cabextract $(speed "$theirs_s")," \
    "quarno/cabextract throughput ratio $(ratio "$theirs_s" "$ours_s")"
done

# Making a cabinet: ours (LZX asked, MSZIP written) against gcab -z.
echo "== create ($((2 * mib)) MiB)"
ours="$creator $work/ours.cab $work/src/text.txt $work/src/binary.bin"
theirs="gcab -c -z $work/theirs.cab text.txt binary.bin"
cd "$work/src"
time_pair "rm -f $work/ours.cab $work/theirs.cab" "$work/create.csv" gcab "$ours" "$theirs"
rm -f "$work/ours.cab" "$work/theirs.cab"
sh -c "$ours" && sh -c "$theirs"
# Our cabinet must be sound and give back the same bytes, or the timing means nothing.
cabextract -q -t "$work/ours.cab"
rm -rf "$work/check" && mkdir "$work/check"
cabextract -q -d "$work/check" "$work/ours.cab"
for f in text.txt binary.bin; do
  cmp -s "$work/check/$f" "$work/src/$f" || { echo "our cabinet gives other bytes: $f" >&2; exit 1; }
done
ours_size=$(wc -c < "$work/ours.cab")
theirs_size=$(wc -c < "$work/theirs.cab")
echo "create: quarno $(speed "$ours_s"), gcab $(speed "$theirs_s")," \
  "quarno/gcab throughput ratio $(ratio "$theirs_s" "$ours_s")," \
  "size ratio $(ratio "$ours_size" "$theirs_size") ($ours_size / $theirs_size bytes)"
