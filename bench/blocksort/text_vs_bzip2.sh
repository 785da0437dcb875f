#!/usr/bin/env bash
# The block-sorting archive against `bzip2 -9` on text, in one run: the size of
# an archive holding the text as one member against bzip2's file, the CPU time
# (user + system, whole process) of adding and extracting against `bzip2 -9`
# and `bzip2 -d`, in interleaved rounds (least and median of the per-round
# ratio, peak memory of each side), then where the size gap comes from
# (blocksort_size_limits) and the codecs' MB/s (blocksort_vs_bzip2).
#
#   bench/blocksort/text_vs_bzip2.sh [MB] [ROUNDS]      (default 100 MiB, 3 rounds)
#
# The text is the licences under /usr/share/common-licenses and the text files
# under /usr/share/doc (changelogs unpacked), in name order, cut at MB MiB; it
# differs from machine to machine with the packages installed. BUILD_DIR
# (default build/bench) is configured like the bench preset when new; with
# NO_BUILD=1 its bin/ is taken as it stands. Kept out of CI: it takes minutes.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
mb="${1:-100}"
rounds="${2:-3}"
source "$repo/bench/bench_build.sh"
bench_build blocksort_archive_driver blocksort_size_limits blocksort_vs_bzip2
for tool in bzip2 python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A producer cut short by head is no failure.
{
  cat /usr/share/common-licenses/* 2>/dev/null || true
  find /usr/share/doc -type f -name '*.gz' -print0 | sort -z | xargs -0 -r zcat -f 2>/dev/null || true
  find /usr/share/doc -type f ! -name '*.gz' -print0 | sort -z |
    xargs -0 -r grep -IlZ . 2>/dev/null | xargs -0 -r cat 2>/dev/null || true
} | head -c "$((mb << 20))" > text.txt || true
size=$(stat -c %s text.txt)
echo "text: $size bytes" >&2
((size > 0)) || { echo "no text found" >&2; exit 1; }

# Both sides must give the text back before their times mean anything.
"$bin/blocksort_archive_driver" add ours.rs "$work" text.txt </dev/null >/dev/null
bzip2 -9 -c text.txt > text.bz2
mkdir out && "$bin/blocksort_archive_driver" extract ours.rs out </dev/null >/dev/null
cmp -s out/text.txt text.txt || { echo "our extraction differs" >&2; exit 1; }
bzip2 -dc text.bz2 | cmp -s - text.txt || { echo "bzip2's differs" >&2; exit 1; }
ours_size=$(stat -c %s ours.rs)
peer_size=$(stat -c %s text.bz2)

# measure COMMAND -> "cpu_seconds peak_kb" of one run, as bench/peers/peer_table.sh.
source "$repo/bench/peers/interleaved_rounds.sh"

printf '%-44s %7s %7s %9s %9s\n' "job (vs peer)" "min" "median" "ours MB" "peer MB"
awk -v o="$ours_size" -v p="$peer_size" -v m="$mb" \
  'BEGIN { printf "%-44s %6.4fx %16s (%d / %d bytes)\n", "archive size, " m " MiB of text (bzip2 -9)", o / p, "", o, p }'
# name | prepare | ours | peer
cases=(
  "add, $mb MiB of text (bzip2 -9)|rm -f a.rs|$bin/blocksort_archive_driver add a.rs $work text.txt|bzip2 -9 -c text.txt > a.bz2"
  "extract, $mb MiB of text (bzip2 -d)|rm -rf out; mkdir out|$bin/blocksort_archive_driver extract ours.rs out|bzip2 -dc text.bz2 > out/text.txt"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name prepare ours peer <<<"$entry"
  compare_row "$name" "" "$prepare" "$ours" "$peer"
done
echo "ratio = ours / bzip2 (size; CPU time, user + system); MB = peak resident memory; $rounds rounds"
echo
"$bin/blocksort_size_limits" text.txt
echo
"$bin/blocksort_vs_bzip2" --text text.txt --inputs text --runs 1 --rounds "$rounds"
