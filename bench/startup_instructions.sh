#!/usr/bin/env bash
# The editor's start-up against the two reference windows of startup.sh in instructions executed, counted by
# valgrind's callgrind: the same figure on a busy machine as on an idle one, where startup.sh's times are not. Each
# program runs once on a private virtual display, from its start to its close as startup.sh closes it; the editor's
# three-second splash pause executes nothing and counts nothing. Prints the counts and the ratios, with the target.
# Usage: startup_instructions.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
command -v valgrind >/dev/null || { echo "startup_instructions.sh: valgrind is missing: run scripts/setup.sh" >&2; exit 1; }
me=startup_instructions.sh
source "$root/bench/startup_setup.sh"

# count NAME TITLE PROGRAM: the instructions PROGRAM executed from its start to its close.
count() {
    "$timer" "$2" valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" "$3" >/dev/null 2>"$work/$1.log" || {
        cat "$work/$1.log" >&2
        echo "startup_instructions.sh: $3 did not start and close under valgrind" >&2
        exit 1
    }
    awk '/^summary:/ { print $2 }' "$work/$1.out"
}
bare=$(count bare 'Bare Window' "$build/bench/bare_window")
menu=$(count menu 'Menu Window' "$build/bench/menu_window")
editor=$(count editor 'Almanook Editor' "$work/app/almanook_editor")
awk -v bare="$bare" -v menu="$menu" -v editor="$editor" 'BEGIN {
    printf "start-up in instructions (callgrind)  millions\n"
    printf "%-36s %8.2f\n%-36s %8.2f\n%-36s %8.2f\n", "editor", editor / 1e6, "bare window", bare / 1e6,
        "menu bar and text", menu / 1e6
    printf "editor / bare window %24.2f\neditor / menu bar and text %18.2f\n", editor / bare, editor / menu
    printf "target: the editor at most 1.1 times the window with a menu bar and text (%s)\n",
        (editor <= 1.1 * menu ? "met" : "NOT MET")
}'
