#!/usr/bin/env bash
# Fails when a source file includes from a layer above its own, or uses Qt outside
# the window layers (docs/ARCHITECTURE.md lists the layers). It reads #include lines
# only; tests, fuzz targets and benchmarks may reach any layer they exercise.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

gui='platform/gui/|platform/shellns/|platform/ole/'
windows='controls/|shell/|viewers/|app/'
# folder prefix | include prefixes it must not use (extended regex) | Qt allowed
rules=(
  "platform/base/|platform/libs/|${gui}|formats/|engine/|${windows}|shellext/|no"
  "platform/libs/|${gui}|formats/|engine/|${windows}|shellext/|no"
  "formats/|${gui}|engine/|${windows}|shellext/|no"
  "engine/|${gui}|${windows}|shellext/|no"
  "platform/gui/|formats/|engine/|${windows}|shellext/|yes"
  "platform/shellns/|formats/|engine/|${windows}|shellext/|yes"
  "platform/ole/|formats/|engine/|${windows}|shellext/|yes"
  "controls/|app/|shellext/|yes"
  "shell/|app/|shellext/|yes"
  "viewers/|app/|shellext/|yes"
  "shellext/|platform/libs/|${gui}|formats/|engine/|${windows}|no"
)

failures=0
for rule in "${rules[@]}"; do
  folder="${rule%%|*}"
  rest="${rule#*|}"
  qt="${rest##*|}"
  forbidden="${rest%|*}"
  [[ -d "$folder" ]] || continue
  # Quoted includes written from the repository root, as everywhere in the tree.
  while IFS= read -r hit; do
    echo "layer: $hit" >&2
    failures=$((failures + 1))
  done < <(grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.c' \
             "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(${forbidden})" "$folder" || true)
  if [[ "$qt" == "no" ]]; then
    while IFS= read -r hit; do
      echo "Qt outside the window layers: $hit" >&2
      failures=$((failures + 1))
    done < <(grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' --include='*.c' \
               '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$folder" || true)
  fi
done

if ((failures > 0)); then
  echo "check-layers: $failures include(s) reach above their layer" >&2
  exit 1
fi
echo "check-layers: every include stays within its layer"
