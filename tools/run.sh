#!/usr/bin/env bash
# Sets up, builds and starts Nimu in its data folder: the folder given as the
# first argument, else $XDG_DATA_HOME/nimu (~/.local/share/nimu) as for the
# installed launcher. Every file the program uses lies relative to its working
# directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/setup.sh"

data_home=${XDG_DATA_HOME:-}
[[ $data_home == /* ]] || data_home=$HOME/.local/share
folder=${1:-$data_home/nimu}
mkdir -p "$folder"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "Nimu is built (build/nimu), but there is no display to show its window:" >&2
    echo "neither DISPLAY nor WAYLAND_DISPLAY is set. Run this from a desktop session." >&2
    exit 1
fi

cd "$folder"
exec "$top/build/nimu"
