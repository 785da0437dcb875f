# Shared by the bench scripts that time one of our drivers against a peer
# program on the same data. Sourced, not run; POSIX sh.

# ratio A B: A divided by B, to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# time_pair PREPARE CSV PEER OURS THEIRS: times the shell command OURS (named
# quarno) against THEIRS (named PEER), running the shell command PREPARE before
# every run. With hyperfine: 2 warm-up runs and 10 timed ones, its table printed
# and its figures kept in the file CSV; without it, PREPARE and then one run of
# each under /usr/bin/time. Sets ours_s and theirs_s to the seconds taken (the
# mean under hyperfine).
time_pair() {
  if command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs 10 --style basic --prepare "$1" \
      --export-csv "$2" -n quarno "$4" -n "$3" "$5"
    ours_s=$(awk -F, '$1 == "quarno" { print $2 }' "$2")
    theirs_s=$(awk -F, -v peer="$3" '$1 == peer { print $2 }' "$2")
  else
    sh -c "$1"
    ours_s=$(/usr/bin/time -f %e sh -c "$4" 2>&1 >/dev/null | tail -1)
    theirs_s=$(/usr/bin/time -f %e sh -c "$5" 2>&1 >/dev/null | tail -1)
  fi
}
