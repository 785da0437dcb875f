#!/usr/bin/env bash
# List, extract and add through our zip paths against Info-ZIP unzip/zip, on the same
# data in one run: (a) 10,000 small files, (b) one 200 MB file. Prints each mean
# time and the ratio ours / Info-ZIP (below 1: ours is faster).
#
#   bench/zip/zip_vs_infozip.sh [SMALL_FILES] [BIG_MB]      (default 10000 200)
#
# BUILD_DIR (default build/bench) holds the driver and the libraries; the folder is
# configured like the bench preset when new, and the targets are brought up to date.
# Timing uses hyperfine when installed, else the shell's own clock over RUNS runs
# (default 5). Both sides compress at level 6 (Info-ZIP's default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
small_files="${1:-10000}"
big_mb="${2:-200}"
build="${BUILD_DIR:-$repo/build/bench}"
runs="${RUNS:-5}"
driver="$build/bin/zip_bench_driver"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUARNO_BENCH=ON -DQUARNO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target zip_bench_driver zipdll unzdll >/dev/null
for tool in zip unzip; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# (a) small files in 100 folders, text-like so they compress; (b) one big file, half
# random, half repetitive text.
echo "making data: $small_files small files, one file of $big_mb MB" >&2
mkdir -p small big
python3 - "$small_files" <<'PY'
import os, random, sys
random.seed(1)
words = [("w%d" % i).encode() for i in range(500)]
for i in range(int(sys.argv[1])):
    folder = "small/d%02d" % (i % 100)
    os.makedirs(folder, exist_ok=True)
    n = random.randint(50, 4000)
    data = b" ".join(random.choice(words) for _ in range(n // 4))[:n]
    with open("%s/f%05d.txt" % (folder, i), "wb") as f:
        f.write(data)
PY
half=$((big_mb / 2))
{ head -c "$((half * 1024 * 1024))" /dev/urandom
  { yes "the same line of text, again and again" || true; } | head -c "$(((big_mb - half) * 1024 * 1024))"
} > big/big.bin

# The archives both sides list and extract: made by Info-ZIP.
(cd small && zip -q -r -6 ../small.zip .)
(cd big && zip -q -r -6 ../big.zip .)

# Each side's output must match the data before its time means anything.
for set in small big; do
  rm -rf out && mkdir out
  "$driver" extract "$set.zip" out >/dev/null
  diff -r "$set" out >/dev/null || { echo "$set: our extraction differs" >&2; exit 1; }
  rm -f ours.zip
  "$driver" add ours.zip "$set" >/dev/null
  unzip -tq ours.zip >/dev/null || { echo "$set: our archive fails unzip -t" >&2; exit 1; }
done

# prepare command, command[, "direct"] -> mean wall time of $runs runs, in seconds.
# "direct" runs the command without a shell: a listing takes a few milliseconds, and
# hyperfine's subtraction of the shell's own start-up would leave noise or nothing.
mean_seconds() {
  if command -v hyperfine >/dev/null; then
    local direct=()
    [[ ${3:-} == direct ]] && direct=(--shell=none)
    hyperfine --style none --warmup 1 --runs "$runs" --prepare "$1" "${direct[@]}" \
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

echo "Zip paths against Info-ZIP, mean of $runs runs"
printf '%-26s %10s %10s %8s %6s\n' "case" "ours s" "Info-ZIP s" "ratio" "aim"
for set in small big; do
  label="$set"
  [[ $set == small ]] && label="$small_files files" || label="$big_mb MB file"
  # name | aim | prepare | ours | peer | how both run
  cases=(
    "list|1.2|true|$driver list $set.zip|unzip -l $set.zip|direct"
    "extract|1.2|sh -c 'rm -rf out; mkdir out'|$driver extract $set.zip out|unzip -q -o $set.zip -d out|direct"
    "add|1.5|rm -f new.zip|$driver add new.zip $set 6|cd $set && zip -q -r -6 ../new.zip . ; cd ..|shell"
  )
  for entry in "${cases[@]}"; do
    IFS='|' read -r name aim prepare ours peer how <<<"$entry"
    t_ours=$(mean_seconds "$prepare" "$ours" "$how")
    t_peer=$(mean_seconds "$prepare" "$peer" "$how")
    awk -v n="$name, $label" -v a="$t_ours" -v b="$t_peer" -v aim="$aim" 'BEGIN {
      printf "%-26s %10.3f %10.3f %8.2f %6s\n", n, a, b, a / b, aim }'
  done
done
echo "ratio = our time / Info-ZIP time (below 1: ours is faster); aim = the most it should be"
