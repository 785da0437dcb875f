#!/usr/bin/env bash
# Extraction through our tar library (archiver component + tar32.so over libarchive)
# against bsdtar and GNU tar on the same archives in one run: (a) a tar.gz of one big
# file, (b) a plain tar of many small files. Prints each mean time and the ratios
# ours / bsdtar and ours / tar (below 1: ours is faster; the aim is at most 1.2).
#
#   bench/archiver-libs/archiver_vs_tar.sh            (quick: 20 MB, 2,000 files)
#   bench/archiver-libs/archiver_vs_tar.sh --full     (200 MB, 10,000 files)
#   bench/archiver-libs/archiver_vs_tar.sh BIG_MB SMALL_FILES
#
# BUILD_DIR (default build/bench) holds the driver and the library; it is configured
# like the bench preset when new. Timing uses hyperfine when installed, else the
# shell's clock over RUNS runs (default 5).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
if [[ "${1:-}" == "--full" ]]; then
  big_mb=200 small_files=10000
else
  big_mb="${1:-20}" small_files="${2:-2000}"
fi
build="$(realpath -m "${BUILD_DIR:-$repo/build/bench}")"
runs="${RUNS:-5}"
driver="$build/bin/archiver_bench_driver"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUARNO_BENCH=ON -DQUARNO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target archiver_bench_driver tar32 >/dev/null
for tool in bsdtar tar gzip; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "making data: one file of $big_mb MB, $small_files small files" >&2
mkdir -p big small
half=$((big_mb / 2))
{ head -c "$((half * 1024 * 1024))" /dev/urandom
  { yes "the same line of text, again and again" || true; } | head -c "$(((big_mb - half) * 1024 * 1024))"
} > big/big.bin
for ((d = 0; d < 100; d++)); do mkdir -p "small/d$(printf %02d $d)"; done
awk -v n="$small_files" 'BEGIN {
  srand(1)
  for (i = 0; i < n; i++) {
    f = sprintf("small/d%02d/f%05d.txt", i % 100, i)
    len = int(rand() * 4000) + 50
    line = ""
    while (length(line) < len) line = line "w" int(rand() * 500) " "
    printf "%s", substr(line, 1, len) > f
    close(f)
  }
}'
tar -czf big.tgz -C big .
tar -cf small.tar -C small .

# Our output must match the data before its time means anything.
for set in big:big.tgz small:small.tar; do
  dir="${set%%:*}" archive="${set#*:}"
  rm -rf out && mkdir out
  "$driver" extract "$archive" out
  diff -r "$dir" out >/dev/null || { echo "$archive: our extraction differs" >&2; exit 1; }
done

mean_seconds() {  # prepare command, command -> mean wall time of $runs runs, in seconds
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs "$runs" --prepare "$1" \
      --export-csv "$work/t.csv" "$2" >/dev/null 2>&1
    awk -F, 'NR == 2 { print $2 }' "$work/t.csv"
  else
    local start end total=0
    for ((i = 0; i < runs; i++)); do
      eval "$1" >/dev/null 2>&1
      start=$(date +%s.%N)
      eval "$2" >/dev/null 2>&1
      end=$(date +%s.%N)
      total=$(awk -v t="$total" -v s="$start" -v e="$end" 'BEGIN { print t + e - s }')
    done
    awk -v t="$total" -v n="$runs" 'BEGIN { print t / n }'
  fi
}

echo "Extraction through the tar library against bsdtar and tar, mean of $runs runs"
printf '%-24s %9s %9s %9s %10s %10s\n' "case" "ours s" "bsdtar s" "tar s" "/bsdtar" "/tar"
prepare="rm -rf out; mkdir out"
for set in "big.tgz|$big_mb MB tar.gz" "small.tar|$small_files-file tar"; do
  archive="${set%%|*}" label="${set#*|}"
  t_ours=$(mean_seconds "$prepare" "$driver extract $archive out")
  t_bsd=$(mean_seconds "$prepare" "bsdtar -xf $archive -C out")
  t_tar=$(mean_seconds "$prepare" "tar -xf $archive -C out")
  awk -v n="$label" -v a="$t_ours" -v b="$t_bsd" -v c="$t_tar" 'BEGIN {
    printf "%-24s %9.3f %9.3f %9.3f %10.2f %10.2f\n", n, a, b, c, a / b, a / c }'
done
echo "ratio = our time / peer time (below 1: ours is faster); aim: at most 1.2"
