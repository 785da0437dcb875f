# Sourced by the benchmark scripts that time our side against a peer, row by row:
# each round runs the row's preparation and one side's command, then the
# preparation again and the other side's (interleaved, so a busy machine weighs
# on both alike; the sides take turns going first), and
# the row prints the least and the median of the per-round CPU ratio (user +
# system, whole process) and the peak memory of each side.
#
#   rounds=N work=FOLDER; source interleaved_rounds.sh
#   compare_row NAME GOAL PREPARE OURS PEER     (GOAL empty: no goal column)

# CPU seconds and peak KB of one shell command; stops the script when it fails.
measure() {
  python3 - "$1" "$work/peak.txt" <<'PY'
import os, subprocess, sys
child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", sys.argv[2], "sh", "-c", sys.argv[1]],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
if status != 0:
    sys.exit("failed: " + sys.argv[1])
print("%.6f %s" % (usage.ru_utime + usage.ru_stime, open(sys.argv[2]).read().split()[-1]))
PY
}

compare_row() {
  local name="$1" goal="$2" prepare="$3" ours="$4" peer="$5"
  local ratios=() ours_kb=0 peer_kb=0 ours_cpu ours_mem peer_cpu peer_mem r
  for ((r = 0; r < rounds; r++)); do
    # Who goes first changes every round: the side that follows meets the page
    # cache and the write-back the other one left.
    if ((r % 2 == 0)); then
      sh -c "$prepare"
      read -r ours_cpu ours_mem < <(measure "$ours")
      sh -c "$prepare"
      read -r peer_cpu peer_mem < <(measure "$peer")
    else
      sh -c "$prepare"
      read -r peer_cpu peer_mem < <(measure "$peer")
      sh -c "$prepare"
      read -r ours_cpu ours_mem < <(measure "$ours")
    fi
    ratios+=("$(awk -v a="$ours_cpu" -v b="$peer_cpu" 'BEGIN { printf "%.4f", a / (b > 0.001 ? b : 0.001) }')")
    ((ours_mem > ours_kb)) && ours_kb=$ours_mem
    ((peer_mem > peer_kb)) && peer_kb=$peer_mem
  done
  printf '%s\n' "${ratios[@]}" | sort -g | awk -v n="$name" -v g="$goal" -v o="$ours_kb" -v p="$peer_kb" '
    { r[NR] = $1 }
    END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
          line = sprintf("%-44s %6.2fx %6.2fx %9.1f %9.1f", n, r[1], m, o / 1024, p / 1024)
          if (g != "") line = line sprintf(" %5sx", g)
          print line }'
}
