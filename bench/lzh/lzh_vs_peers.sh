#!/usr/bin/env bash
# The LZH codec against jlha, zip -6 and gzip -6 on the same mixed data, in one run:
# archive sizes of every method against jlha's archive of the same method (and
# against zip -6 and gzip -6), then the CPU time (user + system, whole process) of
# packing the files with the codec (lzh_pack_driver: read, CRC-16, compress, write)
# against zip -6, gzip -6 and jlha, in interleaved rounds (least and median of the
# per-round ratio, peak memory of each side).
#
#   bench/lzh/lzh_vs_peers.sh [MB] [ROUNDS]      (default 50 MiB, 3 rounds)
#
# The data: about a quarter prose (licences and changelogs under /usr/share), a
# quarter C headers from /usr/include as they stand (many small files), a quarter
# programs from /usr/bin, and shared libraries and random bytes for the rest; it
# differs from machine to machine with the packages installed. BUILD_DIR (default
# build/bench) is configured like the bench preset when new; with NO_BUILD=1 its
# bin/ is taken as it stands. Kept out of CI: it takes minutes.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
mb="${1:-50}"
rounds="${2:-3}"
source "$repo/bench/bench_build.sh"
bench_build lzh_pack_driver
for tool in jlha lhasa zip gzip python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir data
part() { echo $(((mb << 20) * $1 / 100)); }

# A producer cut short by head is no failure.
{
  cat /usr/share/common-licenses/* 2>/dev/null || true
  find /usr/share/doc -type f -name '*.gz' -print0 | sort -z | xargs -0 -r zcat -f 2>/dev/null || true
} | head -c "$(part 25)" > data/prose.txt || true
mkdir data/include
budget=$(part 25)
while IFS= read -r -d '' header; do
  size=$(stat -c %s "$header")
  ((size <= budget)) || break
  budget=$((budget - size))
  cp "$header" "data/include/$(echo "${header#/usr/include/}" | tr / _)"
done < <(find /usr/include -type f -name '*.h' -print0 | sort -z)
find /usr/bin -type f -size +100k -print0 | sort -z | xargs -0 -r cat 2>/dev/null |
  head -c "$(part 25)" > data/programs.bin || true
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size +100k -print0 | sort -z |
  xargs -0 -r cat 2>/dev/null | head -c "$(part 15)" > data/libraries.so || true
python3 -c "import random, sys; random.seed(1); sys.stdout.buffer.write(random.randbytes($(part 10)))" \
  > data/random.bin
(cd data && find . -type f | sort | sed 's|^\./||') > files.txt
total=$(cd data && xargs -a ../files.txt -d '\n' cat | wc -c)
echo "data: $(wc -l < files.txt) files, $total bytes" >&2

# Sizes, with every archive checked by lhasa first.
pack() { (cd data && xargs -a ../files.txt -d '\n' "$bin/lzh_pack_driver" "$1" "$work/$2"); }
jlha_pack() { (cd data && xargs -a ../files.txt -d '\n' jlha "a$1q" "$work/$2" >/dev/null); }
for m in 5 6 7; do
  pack "-lh$m-" "ours$m.lzh"
  lhasa tq "ours$m.lzh" >/dev/null || { echo "lhasa finds our -lh$m- archive damaged" >&2; exit 1; }
  jlha_pack "o$m" "jlha$m.lzh"
done
(cd data && xargs -a ../files.txt -d '\n' zip -6 -q "$work/zip6.zip")
(cd data && xargs -a ../files.txt -d '\n' gzip -6 -c) > gzip6.gz
size() { stat -c %s "$1"; }
printf '%-28s %12s %12s %8s\n' "archive" "ours" "peer" "ratio"
for m in 5 6 7; do
  awk -v n="-lh$m- (jlha -lh$m-)" -v o="$(size ours$m.lzh)" -v p="$(size jlha$m.lzh)" \
    'BEGIN { printf "%-28s %12d %12d %7.4fx\n", n, o, p, o / p }'
done
awk -v o="$(size ours5.lzh)" -v p="$(size zip6.zip)" \
  'BEGIN { printf "%-28s %12d %12d %7.4fx\n", "-lh5- (zip -6)", o, p, o / p }'
awk -v o="$(size ours7.lzh)" -v p="$(size gzip6.gz)" \
  'BEGIN { printf "%-28s %12d %12d %7.4fx\n", "-lh7- (gzip -6, one stream)", o, p, o / p }'
echo

# measure COMMAND -> "cpu_seconds peak_kb" of one run, as bench/peers/peer_table.sh.
source "$repo/bench/peers/interleaved_rounds.sh"
printf '%-44s %7s %7s %9s %9s\n' "job (vs peer)" "min" "median" "ours MB" "peer MB"
files="cd $work/data && xargs -a ../files.txt -d '\\n'"
cases=(
  "pack -lh5- (zip -6)|rm -f $work/t.*|$files $bin/lzh_pack_driver -lh5- $work/t.lzh|$files zip -6 -q $work/t.zip"
  "pack -lh7- (zip -6)|rm -f $work/t.*|$files $bin/lzh_pack_driver -lh7- $work/t.lzh|$files zip -6 -q $work/t.zip"
  "pack -lh5- (gzip -6)|rm -f $work/t.*|$files $bin/lzh_pack_driver -lh5- $work/t.lzh|$files gzip -6 -c > $work/t.gz"
  "pack -lh5- (jlha -lh5-)|rm -f $work/t.*|$files $bin/lzh_pack_driver -lh5- $work/t.lzh|$files jlha ao5q $work/t.lzh2"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name prepare ours peer <<<"$entry"
  compare_row "$name" "" "$prepare" "$ours" "$peer"
done
echo "ratio = ours / peer (CPU time, user + system, whole process); MB = peak resident memory; $rounds rounds"
