#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts quarno with ARGS.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quarno
exec build/release/bin/quarno "$@"
