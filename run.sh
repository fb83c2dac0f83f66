#!/usr/bin/env bash
# Installs what is missing, builds, installs the editor, the reminder (with its autostart entry) and the import into
# your own program folder and starts the editor there.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
# Only what is installed below: the tests and benchmarks are for ./test.sh.
scripts/build.sh --no-tests almanook_editor almanook_help almanook_icons almanook_remind almanook_import almanook_connect

# The editor keeps its records beside itself, so it runs from a folder of its own that a rebuild or a clean
# checkout leaves alone; the menu entry and the icons go where the desktop looks for them.
scripts/install.sh build
dest="${XDG_DATA_HOME:-$HOME/.local/share}/almanook"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "The editor is installed in $dest, but there is no display to show it on."
    echo "Start it from a desktop session: almanook_editor (or $dest/almanook_editor)"
    exit 1
fi
echo "Starting the editor from $dest"
exec "$dest/almanook_editor"
