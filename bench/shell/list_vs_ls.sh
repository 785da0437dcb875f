#!/bin/sh
# Opening a folder of 100,000 entries in the explorer list view (filled and
# its first page painted) against `ls -f | wc -l` on the same folder, in one
# run; prints both times and their ratio. The list view should stay under a
# second.
#
#   bench/shell/list_vs_ls.sh [DRIVER] [ENTRIES]
# DRIVER defaults to build/bench/bin/shell_list_driver (cmake --preset bench &&
# cmake --build --preset bench --target shell_list_driver).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/compare_timing.sh"
driver=${1:-$root/build/bench/bin/shell_list_driver}
entries=${2:-100000}
[ -x "$driver" ] || { echo "driver not built: $driver" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/big" "$work/big/sub-a" "$work/big/sub-b"
(cd "$work/big" && seq -f 'file-%06g.txt' "$entries" | xargs touch)

"$driver" "$work/big"
ours="$driver $work/big >/dev/null"
theirs="ls -f $work/big | wc -l >/dev/null"
time_pair "true" "$work/times.csv" ls "$ours" "$theirs"
echo "$entries entries: quarno list view $(awk -v s="$ours_s" 'BEGIN { printf "%.3f s", s }')," \
  "ls -f | wc -l $(awk -v s="$theirs_s" 'BEGIN { printf "%.3f s", s }'), quarno/ls time ratio $(ratio "$ours_s" "$theirs_s")"
