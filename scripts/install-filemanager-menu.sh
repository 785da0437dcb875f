#!/usr/bin/env bash
# Sets up the file manager's context menu for the current user: registers the
# handler of quarnocm (in the user's classes root of the registry store) and
# puts the menu module where GNOME Files loads modules from. That is one system
# folder (the file manager has no per-user place for modules), so the copy
# needs root; the module offers nothing to a user who has no handler registered.
# Usage: install-filemanager-menu.sh BIN_FOLDER (the build's bin folder).
set -euo pipefail
bin="$(cd "${1:?usage: install-filemanager-menu.sh BIN_FOLDER}" && pwd)"
library="$bin/quarnocm.so"
module="$bin/quarno-filemanager-menu.so"

if [[ ! -f "$library" ]]; then
  echo "context menu: $library is not built" >&2
  exit 1
fi
# The library registers itself, as a shell's registration tool would have it do.
python3 - "$library" <<'PY'
import ctypes, sys
result = ctypes.CDLL(sys.argv[1]).DllRegisterServer()
if result != 0:
    sys.exit("context menu: registering %s failed (0x%08X)" % (sys.argv[1], result & 0xFFFFFFFF))
PY

if [[ ! -f "$module" ]]; then
  echo "context menu: the file manager's menu module is not built (libnautilus-extension-dev is missing)" >&2
  exit 0
fi
folder="$(pkg-config --variable=extensiondir libnautilus-extension-4 2>/dev/null || true)"
if [[ -z "$folder" ]]; then
  echo "context menu: pkg-config does not know the file manager's module folder" >&2
  exit 0
fi
target="$folder/$(basename "$module")"
if cmp -s "$module" "$target"; then
  exit 0
fi
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "context menu: copy $module to $folder as root to enable it" >&2
    exit 0
  fi
  sudo="sudo"
fi
$sudo mkdir -p "$folder"
$sudo install -m 0644 "$module" "$target"
echo "context menu: installed $target; restart the file manager (nautilus -q) to load it" >&2
