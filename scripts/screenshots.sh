#!/usr/bin/env bash
# Writes one PNG per window, dialog, control and viewer into FOLDER (default
# build/screenshots), headless, each named after the class it shows. Further
# arguments keep only the shots whose names start with them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
folder="${1:-build/screenshots}"
shift || true
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quarno-gallery
mkdir -p "$folder"
QT_QPA_PLATFORM=offscreen build/release/bin/quarno-gallery "$folder" "$@"
