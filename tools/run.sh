#!/usr/bin/env bash
# Sets up, builds and starts Nimu in its data folder (default ~/.local/share/nimu,
# or the folder given as the first argument). Every file the program uses lies
# relative to its working directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"

folder=${1:-$HOME/.local/share/nimu}
mkdir -p "$folder"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "Nimu is built (build/nimu), but there is no display to show its window:" >&2
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run this from a desktop session." >&2
    exit 1
fi

cd "$folder"
exec "$top/build/nimu"
