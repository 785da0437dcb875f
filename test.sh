#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. With CI=true (or
# QUARNO_SANITIZE=1) the fuzz targets get a short fixed-seed run and the tests
# run once more under ASan + UBSan.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
jobs="$(nproc)"
# The compiler cache keys on paths relative to the checkout, so a fresh clone
# (as CI makes) reuses what an earlier build of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen

# Each step returns on failure by itself: a function called with "||" runs with
# errexit off, and a failed build must never go on to test stale programs.
run_suite() {
  local preset="$1"
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null || return 1
  cmake --build --preset "$preset" -j "$jobs" || return 1
  echo "== $preset tests" >&2
  ctest --preset "$preset" -j "$jobs" --timeout 600 || return 1
}

failed=()
echo "== layers" >&2
scripts/check-layers.sh || failed+=(layers)
run_suite release || failed+=(release)
if [[ "${CI:-}" == "true" || "${QUARNO_SANITIZE:-}" == "1" ]]; then
  echo "== fuzz smoke" >&2
  scripts/fuzz-smoke.sh || failed+=(fuzz)
  run_suite asan || failed+=(asan)
fi
if ((${#failed[@]} == 0)); then
  echo "test.sh: every suite passed"
  exit 0
fi
echo "test.sh: FAILED: ${failed[*]}" >&2
exit 1
