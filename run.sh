#!/usr/bin/env bash
# Installs what is missing, builds the release build, sets up the file manager's
# context menu and starts quarno with ARGS.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quarno quarno_context_menu
# The file manager's context menu: a failure there must not keep quarno from starting.
scripts/install-filemanager-menu.sh build/release/bin || true
exec build/release/bin/quarno "$@"
