#!/usr/bin/env bash
# The editor's start-up against the two reference windows of startup.sh in instructions executed, counted by
# valgrind's callgrind: the same figure on a busy machine as on an idle one, where startup.sh's times are not. Each
# program runs once on a private virtual display, from its start to its close as startup.sh closes it. What the
# editor does within its three-second splash pause is not counted, as startup.sh does not count the pause: the
# main window's first drawing, made ready there (FrmMain::prepareFirstShow). Prints the counts and the ratios,
# with the target.
# Usage: startup_instructions.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
command -v valgrind >/dev/null || { echo "startup_instructions.sh: valgrind is missing: run scripts/setup.sh --tests" >&2; exit 1; }
me=startup_instructions.sh
source "$root/bench/startup_setup.sh"

# count NAME TITLE PROGRAM [VALGRIND_OPTION...]: the instructions PROGRAM executed from its start to its close.
count() {
    local name=$1 title=$2 program=$3
    shift 3
    "$timer" "$title" valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$@" "$program" >/dev/null \
        2>"$work/$name.log" || {
        cat "$work/$name.log" >&2
        echo "startup_instructions.sh: $program did not start and close under valgrind" >&2
        exit 1
    }
    awk '/^summary:/ { print $2 }' "$work/$name.out"
}
bare=$(count bare 'Bare Window' "$build/bench/bare_window")
menu=$(count menu 'Menu Window' "$build/bench/menu_window")
editor=$(count editor 'Almanook Editor' "$work/app/almanook_editor")
# Less the pause's work, counted with all it calls.
paused=$(callgrind_annotate --inclusive=yes --threshold=100 "$work/editor.out" 2>/dev/null \
    | awk '/FrmMain::prepareFirstShow\(\)/ && !found { gsub(",", "", $1); print $1; found = 1 }')
[ -n "$paused" ] || { echo "startup_instructions.sh: the editor made no first drawing ready in its pause" >&2; exit 1; }
editor=$((editor - paused))
awk -v bare="$bare" -v menu="$menu" -v editor="$editor" 'BEGIN {
    printf "start-up in instructions (callgrind)  millions\n"
    printf "%-36s %8.2f\n%-36s %8.2f\n%-36s %8.2f\n", "editor (outside the pause)", editor / 1e6, "bare window", bare / 1e6,
        "menu bar and text", menu / 1e6
    printf "editor / bare window %24.2f\neditor / menu bar and text %18.2f\n", editor / bare, editor / menu
    printf "target: the editor at most 1.1 times the window with a menu bar and text (%s)\n",
        (editor <= 1.1 * menu ? "met" : "NOT MET")
}'
