#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "asan": clang, which also builds the
# tests with the same sanitizers, so CI compiles the tree once for both) and
# runs each one over
# every seed corpus plus a fixed-seed, fixed-count mutation run, so a target
# that no longer builds or a reader that fails on known inputs is caught;
# undefined behaviour stops a target as a crash does. Long runs are done by
# hand:
#   build/asan/bin/<target> -max_total_time=600 fuzz/<family>/corpus
# (or build the "fuzz" preset, which makes the targets alone).
# Usage: scripts/fuzz-smoke.sh [MUTATION_RUNS_PER_TARGET]
#
# Every run feeds each target the same inputs in the same order, whatever the
# machine or its load, so a target passes or fails the same way everywhere:
# - the seeds are handed over as one list sorted bytewise (-seed_inputs), not
#   as folders, whose listing order depends on the file system;
# - nothing is written back: with no output folder there is no scratch corpus
#   to grow, reread or leave behind for the next run;
# - the run ends after a fixed count of inputs (-seed, -runs); no limit on
#   elapsed time decides how far it gets;
# - the address space is laid out the same in every process (setarch -R):
#   some readers keep tables keyed or ordered by address, and the coverage
#   they give, and with it the inputs kept for mutation, followed the layout;
# - Qt's hashes are seeded the same in every process;
# - each target's temporary and scratch files go to folders of its own, made
#   empty, at the same paths on every run (the readers compare these paths, and
#   their bytes steer the mutations); so one smoke runs on a machine at a time.
# The limits below only ever end a target that has already failed: one input
# taking over a minute is a hang (-timeout), asking for more memory than the
# readers ever need is a failure (-malloc_limit_mb, -rss_limit_mb), and the
# whole target is stopped if it runs far past any sound run, so CI never hangs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${1:-3000}"
jobs="$(nproc)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target fuzz_targets

work="${TMPDIR:-/tmp}/quarno-fuzz-smoke"
exec 9>"$work.lock"
if ! flock -n 9; then
  echo "fuzz: another smoke is running on this machine (it holds $work.lock)" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
rm -rf build/asan/fuzz-failed
LC_ALL=C find "$PWD"/fuzz/*/corpus -type f | LC_ALL=C sort >"$work/seeds.txt"
if grep -q , "$work/seeds.txt"; then
  echo "fuzz: a seed file name holds a comma, which -seed_inputs cannot take:" >&2
  grep , "$work/seeds.txt" >&2
  exit 1
fi
paste -sd, "$work/seeds.txt" >"$work/seeds"
mapfile -t targets <build/asan/fuzz-targets.txt

# Runs one target; its output goes to $work/<name>.log, and $work/<name>.ok
# is left only when it passed.
run_target() {
  local target="$1" name status=0
  name="$(basename "$target")"
  mkdir -p "$work/$name/tmp" "$work/$name/scratch"
  (cd "$work/$name" &&
    TMPDIR="$work/$name/tmp" QUARNO_FUZZ_SCRATCH="$work/$name/scratch" QT_HASH_SEED=0 ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    exec timeout --kill-after=30 1800 setarch "$(uname -m)" -R "$target" -seed=1 -runs="$runs" \
      -seed_inputs=@"$work/seeds" -timeout=60 -rss_limit_mb=4096 -malloc_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$work/$name/") >"$work/$name.log" 2>&1 || status=$?
  if ((status == 0)); then
    touch "$work/$name.ok"
  elif ((status == 124 || status == 137)); then
    echo "fuzz: $name was stopped after 30 minutes" >>"$work/$name.log"
  fi
}
export -f run_target
export work runs

# Targets run side by side (each alone follows its fixed path); verdicts are
# printed afterwards in the targets' order.
printf '%s\0' "${targets[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'run_target "$1"' _
failed=0
for target in "${targets[@]}"; do
  name="$(basename "$target")"
  if [[ -e "$work/$name.ok" ]]; then
    echo "fuzz: $name ok"
  else
    echo "fuzz: $name FAILED" >&2
    tail -40 "$work/$name.log" >&2
    # The input that failed outlives the scratch folder.
    if compgen -G "$work/$name/*-*" >/dev/null; then
      mkdir -p "build/asan/fuzz-failed/$name"
      cp "$work/$name"/*-* "build/asan/fuzz-failed/$name/"
      echo "fuzz: its failing input is in build/asan/fuzz-failed/$name/" >&2
    fi
    failed=$((failed + 1))
  fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
((failed == 0))
