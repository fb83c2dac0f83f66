#!/usr/bin/env bash
# The editor's start-up against two reference windows, a bare Qt window and one with a menu bar and a line of
# text, on a private virtual display, the three started in turn in each round so that all see the same load.
# The editor starts as a user starts it, from a folder of its own with its help file, and the time to its main
# window counts without the three-second splash pause. Prints the least of the rounds (the work itself, with as
# little as possible of what else the machine was doing) and the ratios, with the target.
# startup_instructions.sh counts the same starts in instructions, which the machine's other work does not change.
# Usage: startup.sh [BUILD_DIR]; RUNS sets the number of rounds (7).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-7}
me=startup.sh
source "$root/bench/startup_setup.sh"

: >"$work/bare" && : >"$work/menu" && : >"$work/editor"
for _ in $(seq "$runs"); do
    "$timer" 'Bare Window' "$build/bench/bare_window" >>"$work/bare"
    "$timer" 'Menu Window' "$build/bench/menu_window" >>"$work/menu"
    "$timer" 'Almanook Editor' "$work/app/almanook_editor" >>"$work/editor"
done

# Each column's least; the editor's time to its window less the splash pause.
least() { sort -g | head -n 1; }
column() { awk -v c="$2" '{ print $c }' "$1" | least; }
for name in bare menu editor; do
    printf '%s %s %s %s\n' "$name" "$(column "$work/$name" 1)" "$(column "$work/$name" 2)" "$(column "$work/$name" 3)"
done | awk -v runs="$runs" '
    { shown[$1] = $2; cpu[$1] = $3; rss[$1] = $4 }
    END {
        shown["editor"] -= 3
        printf "start-up, least of %d runs      shown (s)  processor (s)  peak memory (KiB)\n", runs
        split("editor bare menu", names, " ")
        split("editor|bare window|menu bar and text", labels, "|")
        for (i = 1; i <= 3; ++i)
            printf "%-30s %10.4f %14.4f %18d\n", labels[i], shown[names[i]], cpu[names[i]], rss[names[i]]
        for (i = 2; i <= 3; ++i)
            printf "editor / %-21s %10.2f %14.2f %18.2f\n", labels[i], shown["editor"] / shown[names[i]],
                cpu["editor"] / cpu[names[i]], rss["editor"] / rss[names[i]]
        printf "target: the editor at most 1.1 times the window with a menu bar and text (shown %s, processor %s)\n",
            (shown["editor"] <= 1.1 * shown["menu"] ? "met" : "NOT MET"),
            (cpu["editor"] <= 1.1 * cpu["menu"] ? "met" : "NOT MET")
    }'
