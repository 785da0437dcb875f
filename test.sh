#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. With CI=true (or
# QUARNO_SANITIZE=1) the fuzz targets get a short fixed-seed run and the tests
# run once more under ASan + UBSan.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

run_suite() {
  local preset="$1"
  echo "== $preset build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests" >&2
  ctest --preset "$preset" -j "$jobs" --timeout 600
}

status=0
run_suite release || status=1
if [[ "${CI:-}" == "true" || "${QUARNO_SANITIZE:-}" == "1" ]]; then
  echo "== fuzz smoke" >&2
  scripts/fuzz-smoke.sh || status=1
  run_suite asan || status=1
fi
exit $status
