#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, preset "fuzz") and runs each one over
# every seed corpus plus a short, fixed-seed mutation run, so a target that no
# longer builds or a reader that fails on known inputs is caught, the same way
# on every run; undefined behaviour stops a target as a crash does. Long runs
# are done by hand:
#   build/fuzz/bin/<target> -max_total_time=600 fuzz/<family>/corpus
# Usage: scripts/fuzz-smoke.sh [MUTATION_RUNS_PER_TARGET]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${1:-3000}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

mapfile -t seeds < <(find fuzz -mindepth 2 -maxdepth 2 -type d -name corpus | sort)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
count=0
for target in build/fuzz/bin/*_fuzz build/fuzz/bin/*_fuzzer; do
  [[ -x "$target" ]] || continue
  name="$(basename "$target")"
  mkdir -p "$work/$name"
  # New inputs go to the first (scratch) folder; the seed folders are only read.
  if (cd "$work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$OLDPWD/$target" -seed=1 -runs="$runs" -max_total_time=120 \
        -rss_limit_mb=4096 -malloc_limit_mb=4096 -timeout=20 \
        "$work/$name" "${seeds[@]/#/$OLDPWD/}" >"$work/$name.log" 2>&1); then
    echo "fuzz: $name ok"
  else
    echo "fuzz: $name FAILED" >&2
    tail -40 "$work/$name.log" >&2
    failed=$((failed + 1))
  fi
  count=$((count + 1))
done
echo "fuzz: $((count - failed)) passed, $failed failed"
((failed == 0))
