#!/usr/bin/env bash
# Every per-member job of the program against the peer that does the same job, on the
# same data, in one run: zip add (small files, a source tree, one large file, the whole
# program adding 100,000 tiny files, whose peak memory must not grow with the count), an LHA
# add (against zip -6 for CPU time; its size against jlha -lh5-), zip test
# and extract (small members, 100,000 members), the test and extraction of a million
# stored members (their peak memory must not grow with the count), arj, tar.gz, tar.bz2
# and cabinet extraction, tar.gz extraction beside the archive (/c),
# start-up, and the window opening a zip of 100,000 members to its first rows. Each
# round runs our side and the peer's side one after the other
# (interleaved, so a busy machine weighs on both alike); the table gives the least and
# the median of the per-round ratio of CPU time (user + system, whole process; below 1:
# ours is cheaper) and the peak memory of each side. Then the window's own steps, with
# no peer: opening the zip of 100,000 members to its first rows, a click on a
# folder of 1,000 of them, and Ctrl+A on the 100,000 rows, each as wall time and the
# process's peak memory.
#
#   bench/peers/peer_table.sh [--quick] [ROUNDS]      (default 5 rounds)
#
# --quick shrinks every data set tenfold. BUILD_DIR (default build/bench) holds the
# drivers and the libraries; it is configured like the bench preset when new and the
# targets are brought up to date; with NO_BUILD=1 BUILD_DIR/bin is taken as it stands
# (to time a copy of an older build against the peers). ROWS, a regular expression,
# keeps only the rows whose name it matches (ROWS=quarno: the whole program's rows).
# Kept out of CI: it takes minutes and its figures depend on the machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
scale=1
if [[ ${1:-} == --quick ]]; then scale=10; shift; fi
rounds="${1:-5}"
source "$repo/bench/bench_build.sh"
bench_build zip_bench_driver zipdll unzdll archiver_bench_driver tar32 unarj32j \
  cabinet_extract_driver quarno main_window_bench
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }
for tool in zip unzip bsdtar arj gcab cabextract lhasa jlha python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

small_files=$((10000 / scale))
tree_files=$((20000 / scale))
many_files=$((100000 / scale))
stored_members=$((1000000 / scale))
# "1M" in the row's name (100k with --quick).
if ((stored_members >= 1000000)); then stored_label="$((stored_members / 1000000))M"
else stored_label="$((stored_members / 1000))k"; fi
big_mb=$((200 / scale))
other_mb=$((50 / scale))
echo "making data: $small_files files of 300 bytes, a tree of $tree_files files," \
  "$many_files members, $stored_members stored members, one file of $big_mb MB," \
  "$other_mb MB per other format" >&2

python3 - "$small_files" "$tree_files" "$many_files" <<'PY'
import os, random, sys
random.seed(1)
small, tree, many = (int(a) for a in sys.argv[1:4])
words = [("w%d" % i).encode() for i in range(500)]
def text(n):
    return b" ".join(random.choice(words) for _ in range(n // 3 + 1))[:n]
# 300-byte files in 100 folders.
for i in range(small):
    folder = "small/d%02d" % (i % 100)
    os.makedirs(folder, exist_ok=True)
    with open("%s/f%05d.txt" % (folder, i), "wb") as f:
        f.write(text(300))
# A source tree: nested folders, sizes spread like source files, some of them binary.
folders = ["tree"]
for i in range(tree // 25):
    parent = random.choice(folders)
    folders.append("%s/m%d" % (parent, i) if parent.count("/") < 6 else "tree/t%d" % i)
for f in folders:
    os.makedirs(f, exist_ok=True)
for i in range(tree):
    n = int(random.lognormvariate(8, 1.2))
    data = text(min(n, 400000)) if i % 10 else os.urandom(min(n, 100000))
    with open("%s/s%06d.%s" % (random.choice(folders), i, "cpp" if i % 10 else "bin"), "wb") as f:
        f.write(data)
# Many tiny members, 1,000 a folder.
for i in range(many):
    folder = "many/d%03d" % (i // 1000)
    if i % 1000 == 0:
        os.makedirs(folder, exist_ok=True)
    with open("%s/%06d" % (folder, i), "wb") as f:
        f.write(b"%d\n" % i)
PY
# A million tiny stored members, written straight into the archive (as many files
# on disk would take longer to make than the rows take to time). Made, and checked
# below, only for a run that times them: extracting them takes minutes.
stored_test_row="zip test, $stored_label members vs unzip -tq"
stored_extract_row="quarno /e, $stored_members stored members (unzip -qo)"
row_on() { [[ -z ${ROWS:-} || $1 =~ $ROWS ]]; }
if row_on "$stored_test_row" || row_on "$stored_extract_row"; then
python3 - "$stored_members" <<'PY'
import sys, zipfile
with zipfile.ZipFile("stored.zip", "w", zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[1])):
        z.writestr("d%03d/%07d" % (i // 1000 % 1000, i), b"%d\n" % i)
PY
fi
# One large file and the other formats' payload: half random, half repetitive text.
payload() {
  local mb=$1 half=$(($1 / 2))
  head -c "$((half * 1024 * 1024))" /dev/urandom
  { yes "the same line of text, again and again" || true; } | head -c "$(((mb - half) * 1024 * 1024))"
}
mkdir -p big other
payload "$big_mb" > big/big.bin
for i in 0 1 2 3 4; do payload $((other_mb / 5 > 0 ? other_mb / 5 : 1)) > "other/part$i.bin"; done

# The archives both sides read are made by the peers.
(cd small && zip -q -r -6 ../small.zip .)
(cd many && zip -q -r -6 ../many.zip .)
(cd other && arj a -y ../other.arj ./* >/dev/null)
(cd other && bsdtar -czf ../other.tar.gz .)
(cd other && bsdtar -cjf ../other.tar.bz2 .)
(cd other && gcab -c -z ../other.cab ./*)
echo "one small member" > one.txt && zip -q one.zip one.txt

# Our side must give the same result before its time means anything.
check_same() {  # set folder
  diff -r "$1" out >/dev/null || { echo "$1: our extraction differs" >&2; exit 1; }
}
rm -rf out && mkdir out && "$bin/zip_bench_driver" extract "$work/small.zip" out >/dev/null && check_same small
rm -rf out && mkdir out && "$bin/archiver_bench_driver" extract other.arj out >/dev/null && check_same other
rm -rf out && mkdir out && "$bin/archiver_bench_driver" extract other.tar.gz out >/dev/null && check_same other
rm -rf out && mkdir out && "$bin/archiver_bench_driver" extract other.tar.bz2 out >/dev/null && check_same other
rm -rf out && mkdir out && "$bin/cabinet_extract_driver" other.cab out >/dev/null && check_same other
rm -f ours.zip && "$bin/zip_bench_driver" add ours.zip tree 6 >/dev/null
unzip -tq ours.zip >/dev/null || { echo "our archive fails the peer's test" >&2; exit 1; }
members=$(unzip -Z1 many.zip | wc -l)
"$bin/zip_bench_driver" test many.zip | grep -q "^$members tested" ||
  { echo "our test of many.zip did not test every member" >&2; exit 1; }

# The whole program: its settings, temp files and home in a folder of the run (nothing
# leaks into the user's), no display, and an opener that opens nothing (/e shows the
# folder it extracted to when it is done). Paths are kept on extraction and on add.
mkdir -p home/config/quarno home/tmp fakebin
ln -s /bin/true fakebin/xdg-open
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quarno\\Config]\n%s\n%s\n%s\n' \
  '"AddSubDir_Checked"="True"' '"AddUsePath_Checked"="True"' '"ExtractUsePath_Checked"="True"' \
  > home/config/quarno/current_user.reg
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
q="HOME=$work/home XDG_CONFIG_HOME=$work/home/config QUARNO_CONFIG_HOME=$work/home/config/quarno"
q="$q TMPDIR=$work/home/tmp PATH=$work/fakebin:$PATH $bin/quarno"
# The window, drawn off screen, with the same settings and home.
w="QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/home/config"
w="$w QUARNO_CONFIG_HOME=$work/home/config/quarno TMPDIR=$work/home/tmp $bin/main_window_bench"
ours() {  # arguments of quarno; its output goes to quarno.log, shown when it fails
  sh -c "$q $*" >quarno.log 2>&1 || { cat quarno.log >&2; echo "quarno $* failed" >&2; exit 1; }
}
for set in small many; do
  ours /t $set.zip
  rm -rf out && ours /e out $set.zip && check_same "$set"
done
if row_on "$stored_test_row" || row_on "$stored_extract_row"; then ours /t stored.zip; fi
if row_on "$stored_extract_row"; then
  rm -rf out && ours /e out stored.zip &&
    [[ $(find out -type f | wc -l) == "$stored_members" ]] ||
    { echo "quarno /e of the stored members is not whole" >&2; exit 1; }
fi
rm -rf out && ours /e out other.arj && check_same other
rm -rf out && ours /e out other.tar.gz && check_same other
# /c writes beside the archive: the folder holds it (a link to it) while it is read.
rm -rf out && mkdir out && ln other.tar.gz out/ && ours /c out/other.tar.gz &&
  rm out/other.tar.gz && check_same other
rm -rf out && ours /e out other.cab && check_same other
# An LHA archive of the mixed payload: lhasa tests ours and extracts the same files.
rm -f a.lzh && ours /a a.lzh other && lhasa tq a.lzh >/dev/null &&
  rm -rf out && mkdir out && (cd out && lhasa xq ../a.lzh) && check_same other ||
  { echo "quarno /a of the LHA archive is not whole" >&2; exit 1; }
(cd other && jlha aq ../peer.lzh ./*)
lzh_ours=$(stat -c %s a.lzh) lzh_peer=$(stat -c %s peer.lzh)
rm -f a.zip && ours /a a.zip small && unzip -tq a.zip >/dev/null &&
  [[ $(unzip -Z1 a.zip | grep -vc '/$') == "$small_files" ]] &&
  rm -rf out && unzip -q a.zip -d out && check_same small ||
  { echo "quarno /a of the small files is not whole" >&2; exit 1; }
rm -f a.zip && ours /a a.zip many && unzip -tq a.zip >/dev/null &&
  [[ $(unzip -Z1 a.zip | grep -vc '/$') == "$many_files" ]] ||
  { echo "quarno /a of the tiny files is not whole" >&2; exit 1; }

# measure COMMAND -> "cpu_seconds peak_kb" of one run (the command's output dropped),
# the CPU time to the microsecond (/usr/bin/time counts in hundredths, too coarse for
# short jobs); the peak memory from /usr/bin/time, a small process of its own (a
# process forked from Python would carry Python's peak memory through exec).
source "$here/interleaved_rounds.sh"

printf '%-44s %7s %7s %9s %9s %6s\n' "job (vs peer)" "min" "median" "ours MB" "peer MB" "goal"
# name | goal | prepare | ours | peer
cases=(
  "zip add, $small_files files of 300 B (zip -q)|1.1|rm -f a.zip|$bin/zip_bench_driver add a.zip small 6|cd small && zip -q -r -6 ../a.zip ."
  "zip add, $tree_files-file tree (zip -qr)|1.1|rm -f a.zip|$bin/zip_bench_driver add a.zip tree 6|cd tree && zip -qr -6 ../a.zip ."
  "zip add, one $big_mb MB file (zip -q)|1.1|rm -f a.zip|$bin/zip_bench_driver add a.zip big 6|cd big && zip -q -6 ../a.zip big.bin"
  "zip test, $small_files members (unzip -tq)|1.2|true|$bin/zip_bench_driver test small.zip|unzip -tq small.zip"
  "zip extract, $small_files members (unzip -qo)|1.2|rm -rf out; mkdir out|cd out && $bin/zip_bench_driver extract ../small.zip .|unzip -qo small.zip -d out"
  "zip test, $many_files members (unzip -tq)|1.5|true|$bin/zip_bench_driver test many.zip|unzip -tq many.zip"
  "arj extract, $other_mb MB (arj x)|1.2|rm -rf out; mkdir out|$bin/archiver_bench_driver extract other.arj out|cd out && arj x -y ../other.arj"
  "tar.gz extract, $other_mb MB (bsdtar -xf)|1.2|rm -rf out; mkdir out|$bin/archiver_bench_driver extract other.tar.gz out|bsdtar -xf other.tar.gz -C out"
  "tar.bz2 extract vs bsdtar, $other_mb MB (bsdtar -xf)|1.1|rm -rf out; mkdir out|$bin/archiver_bench_driver extract other.tar.bz2 out|bsdtar -xf other.tar.bz2 -C out"
  "cabinet extract, $other_mb MB (cabextract)|1.1|rm -rf out; mkdir out|$bin/cabinet_extract_driver other.cab out|cabextract -q -d out other.cab"
  "start-up --version (unzip -tq, 1 member)|1.5|true|QT_QPA_PLATFORM=offscreen $bin/quarno --version|unzip -tq one.zip"
  "quarno /a, $small_files files (zip -q)|1.1|rm -f a.zip|$q /a a.zip small|cd small && zip -q -r -6 ../a.zip ."
  "zip add, $many_files tiny files vs zip -qr|1.1|rm -f a.zip|$q /a a.zip many|zip -qr a.zip many"
  "quarno /a lzh, $other_mb MB mixed (zip -6)|2|rm -f a.lzh a.zip|$q /a a.lzh other|cd other && zip -q -r -6 ../a.zip ."
  "quarno /t, $small_files members (unzip -tq)|1.2|true|$q /t small.zip|unzip -tq small.zip"
  "quarno /e, $small_files members (unzip -qo)|1.2|rm -rf out|$q /e out small.zip|unzip -qo small.zip -d out"
  "quarno /t, $many_files members (unzip -tq)|1.5|true|$q /t many.zip|unzip -tq many.zip"
  "quarno /e, $many_files members (unzip -qo)|1.2|rm -rf out|$q /e out many.zip|unzip -qo many.zip -d out"
  "$stored_test_row|1.1|true|$q /t stored.zip|unzip -tq stored.zip"
  "$stored_extract_row|1.2|rm -rf out|$q /e out stored.zip|unzip -qo stored.zip -d out"
  "quarno /e arj, $other_mb MB (arj x)|1.2|rm -rf out; mkdir out|$q /e out other.arj|cd out && arj x -y ../other.arj"
  "quarno /e tar.gz, $other_mb MB (bsdtar -xf)|1.2|rm -rf out; mkdir out|$q /e out other.tar.gz|bsdtar -xf other.tar.gz -C out"
  "quarno /c tar.gz, $other_mb MB (bsdtar -xf)|1.1|rm -rf out; mkdir out; ln other.tar.gz out/|$q /c out/other.tar.gz|cd out && bsdtar -xf other.tar.gz"
  "quarno /e cabinet, $other_mb MB (cabextract)|1.1|rm -rf out; mkdir out|$q /e out other.cab|cabextract -q -d out other.cab"
  "window: open $many_files members to rows (unzip -l)||true|$w --open many.zip|unzip -l many.zip"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name goal prepare ours peer <<<"$entry"
  [[ -z ${ROWS:-} || $name =~ $ROWS ]] || continue
  compare_row "$name" "$goal" "$prepare" "$ours" "$peer"
done
echo "ratio = our CPU time / the peer's (user + system); MB = peak resident memory; $rounds rounds"
if [[ -z ${ROWS:-} || "quarno /a lzh" =~ $ROWS ]]; then
  awk -v o="$lzh_ours" -v p="$lzh_peer" -v mb="$other_mb" 'BEGIN {
    printf "lzh size of the %s MB mixed payload: ours %d bytes, jlha -lh5- %d bytes (ratio %.3f)\n", mb, o, p, o / p }'
fi

# The window's own steps, which no peer does alike: the wall time of the step as
# the bench driver prints it (from the command to the rows painted, the long-list
# question answered at once) and the peak memory of the whole process.
window_row() {  # name, goal ms, goal MB, the line the driver prints, its arguments
  local name="$1" goal_ms="$2" goal_mb="$3" line="$4" args="$5" times=() peak_kb=0 out kb r
  [[ -z ${ROWS:-} || $name =~ $ROWS ]] || return 0
  for ((r = 0; r < rounds; r++)); do
    out=$(/usr/bin/time -f %M -o "$work/peak.txt" sh -c "$w $args" 2>/dev/null) ||
      { echo "main_window_bench $args failed" >&2; exit 1; }
    times+=("$(sed -n "s/^$line: \([0-9.]*\) ms$/\1/p" <<<"$out")")
    kb=$(tail -n 1 "$work/peak.txt")
    ((kb > peak_kb)) && peak_kb=$kb
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v n="$name" -v k="$peak_kb" -v gt="$goal_ms" -v gm="$goal_mb" '
    { t[NR] = $1 }
    END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
          printf "%-44s %7.0f %7.0f %9.1f %9s  <= %s ms, %s MB\n", n, t[1], m, k / 1024, "-", gt, gm }'
}
printf '\n%-44s %7s %7s %9s %9s %6s\n' "window step" "min ms" "median" "ours MB" "" "goal"
window_row "window: open $many_files members to first rows" 1000 80 "open to first rows" "--open many.zip"
# The middle folder of many.zip, 1,000 members.
window_row "window: click a folder of 1000 members" 100 80 "folder click to rows" \
  "--open many.zip --folder $(printf 'd%03d' $((many_files / 2000)))"
# Ctrl+A on every row, to the selection painted and the engine's members marked.
window_row "window: Select All on $many_files members" 100 80 "select all to rows" "--open many.zip --select-all"
echo "ms = wall time of the step in the window (drawn off screen); MB = peak of the whole process"
