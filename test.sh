#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. With CI=true (or
# QUARNO_SANITIZE=1) the tests run once more under ASan + UBSan, built by
# clang, and the fuzz targets of that same build get a short fixed-seed run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
jobs="$(nproc)"
# The compiler cache keys on paths relative to the checkout, so a fresh clone
# (as CI makes) reuses what an earlier build of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen

# Runs one step and tells its time, wall and processor, so a slow machine's
# run shows where its time went.
timed() {
  local TIMEFORMAT="== $1 took %0R s (processor: %0U s user, %0S s system)"
  shift
  time "$@"
}

# Each step returns on failure by itself: a function called with "||" runs with
# errexit off, and a failed build must never go on to test stale programs.
run_suite() {
  local preset="$1"
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null || return 1
  timed "$preset build" cmake --build --preset "$preset" -j "$jobs" || return 1
  echo "== $preset tests" >&2
  timed "$preset tests" ctest --preset "$preset" -j "$jobs" --timeout 600 || return 1
}

failed=()
echo "== layers" >&2
scripts/check-layers.sh || failed+=(layers)
run_suite release || failed+=(release)
if [[ "${CI:-}" == "true" || "${QUARNO_SANITIZE:-}" == "1" ]]; then
  # One sanitizer build serves both: the tests and the fuzz targets.
  run_suite asan || failed+=(asan)
  echo "== fuzz smoke" >&2
  timed "fuzz smoke" scripts/fuzz-smoke.sh || failed+=(fuzz)
fi
if ((${#failed[@]} == 0)); then
  echo "test.sh: every suite passed"
  exit 0
fi
echo "test.sh: FAILED: ${failed[*]}" >&2
exit 1
