#!/usr/bin/env bash
# Decode throughput of our coders against uudecode (sharutils) and base64 -d
# (coreutils) on the same data, in one run; prints each time and the ratio
# ours / peer (below 1: we are faster).
#
#   bench/coders/decode_throughput.sh [SIZE_MB]      (default 64)
#
# BUILD_DIR (default build/bench) holds the driver; the folder is configured
# like the bench preset when new, and the driver is brought up to date. Timing uses hyperfine when installed,
# else the shell's own clock over RUNS runs (default 5).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
size_mb="${1:-64}"
# Made absolute: the timing runs in a scratch folder.
build="$(realpath -m "${BUILD_DIR:-$repo/build/bench}")"
runs="${RUNS:-5}"
driver="$build/bin/coders_decode_driver"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUARNO_BENCH=ON -DQUARNO_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target coders_decode_driver >/dev/null
for tool in uuencode uudecode base64; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir ours peer
head -c "$((size_mb * 1024 * 1024))" /dev/urandom > data.bin
uuencode data.bin data.bin > data.uue
uuencode -m data.bin data.bin > data.b64h
base64 data.bin > data.b64

# name | our command | peer command | file the peer writes | file we write
cases=(
  "UU (uuencode)|$driver uu data.uue ours|uudecode -o peer/data.bin data.uue"
  "Base64 with header (uuencode -m)|$driver base64 data.b64h ours|uudecode -o peer/data.bin data.b64h"
  "Base64 plain (base64)|$driver base64 data.b64 ours data.bin|base64 -d data.b64 > peer/data.bin"
)

# Both sides must give the same bytes before their times mean anything.
for entry in "${cases[@]}"; do
  IFS='|' read -r name ours peer <<<"$entry"
  rm -f ours/data.bin peer/data.bin
  eval "$ours" >/dev/null
  eval "$peer"
  cmp -s ours/data.bin data.bin || { echo "$name: our output differs" >&2; exit 1; }
  cmp -s peer/data.bin data.bin || { echo "$name: peer output differs" >&2; exit 1; }
done

mean_seconds() {  # command -> mean wall time of $runs runs, in seconds
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$work/t.csv" "$1" >/dev/null 2>&1
    awk -F, 'NR == 2 { print $2 }' "$work/t.csv"
  else
    local start end
    eval "$1" >/dev/null 2>&1
    start=$(date +%s.%N)
    for ((i = 0; i < runs; i++)); do eval "$1" >/dev/null; done
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v n="$runs" 'BEGIN { print (e - s) / n }'
  fi
}

echo "Decode throughput, ${size_mb} MiB of random data, mean of $runs runs"
printf '%-34s %10s %10s %12s %12s %8s\n' "case" "ours s" "peer s" "ours MiB/s" "peer MiB/s" "ratio"
for entry in "${cases[@]}"; do
  IFS='|' read -r name ours peer <<<"$entry"
  t_ours=$(mean_seconds "$ours")
  t_peer=$(mean_seconds "$peer")
  awk -v n="$name" -v a="$t_ours" -v b="$t_peer" -v mb="$size_mb" 'BEGIN {
    printf "%-34s %10.3f %10.3f %12.1f %12.1f %8.2f\n", n, a, b, mb / a, mb / b, a / b }'
done
echo "ratio = our time / peer time (below 1: ours is faster)"
