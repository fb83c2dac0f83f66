#!/usr/bin/env bash
# The real editor on a virtual display, driven as a user would: the splash, then the main window, a second start
# refused, the close box. Then its start-up against a bare Qt window's, measured in the same run and reported
# (build/tests/whole_program/startup_figures.txt), never asserted.
# Usage: whole_program_test.sh EDITOR HELP_FILE BARE_WINDOW SEND_CLOSE RUN_MEASURED OUTPUT_DIR
set -euo pipefail
editor=$1 help=$2 bare=$3 send_close=$4 run_measured=$5 out=$6
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
# -noreset: the server must not restart whenever its last client leaves, between two measured runs.
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "the virtual display did not start"
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# Installed as a user would have it: the editor and its help file in a folder of their own.
mkdir "$work/app"
cp "$editor" "$help" "$work/app/"
app=$work/app/almanook_editor

visible_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }
main_window() { xdotool search --onlyvisible --name '^Almanook Editor$' 2>/dev/null || true; }
wait_for() { # seconds, command...
    local limit=$1; shift
    for _ in $(seq $((limit * 20))); do
        [ -n "$("$@")" ] && return 0
        sleep 0.05
    done
    return 1
}

"$app" &
editor_pid=$!
pids+=("$editor_pid")
wait_for 5 visible_of "$editor_pid" || fail "no window appeared"
[ -z "$(main_window)" ] || fail "the main window showed with the splash"
import -window root "$out/splash.png"
wait_for 8 main_window || fail "the main window never showed"
main=$(main_window)
[ "$(visible_of "$editor_pid" | wc -l)" -eq 1 ] || fail "the splash is still shown beside the main window"
sleep 0.3
import -window root "$out/main_window.png"
echo "splash, then main window $main: seen"

# A second start is refused with its message, and the first editor goes on.
"$app" &
second=$!
pids+=("$second")
refusal() { xdotool search --onlyvisible --name '^Exiting$' 2>/dev/null || true; }
wait_for 8 refusal || fail "the second editor showed no refusal"
import -window root "$out/second_instance.png"
"$send_close" "$(refusal | head -n 1)"
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.05; done
kill -0 "$second" 2>/dev/null && fail "the second editor did not end"
kill -0 "$editor_pid" 2>/dev/null || fail "the first editor ended"
[ -n "$(main_window)" ] || fail "the first editor's main window went away"
echo "second start: refused"

"$send_close" "$main"
for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$editor_pid" 2>/dev/null && fail "the close box did not end the editor"
wait "$editor_pid" || fail "the editor ended with an error"
echo "close box: the editor ended"

# Start-up work (processor time: the 3 s pause costs none) and peak memory, against the bare window.
measure_editor() {
    "$run_measured" "$work/time" "$app" &
    local timer=$!
    wait_for 10 main_window || fail "the main window never showed while measuring"
    sleep 0.3
    "$send_close" "$(main_window)"
    wait "$timer"
    cat "$work/time"
}
measure_bare() {
    "$run_measured" "$work/time" "$bare"
    cat "$work/time"
}
# The least of several runs: the work itself, with as little as possible of what else the machine was doing.
least() { sort -n | head -n 1; }
: >"$work/editor" && : >"$work/bare"
for _ in 1 2 3 4 5 6 7; do
    measure_bare >>"$work/bare"
    measure_editor >>"$work/editor"
done
cpu() { awk '{ print $1 }' "$1" | least; }
rss() { awk '{ print $2 }' "$1" | least; }
editor_cpu=$(cpu "$work/editor") bare_cpu=$(cpu "$work/bare")
editor_rss=$(rss "$work/editor") bare_rss=$(rss "$work/bare")
awk -v ec="$editor_cpu" -v bc="$bare_cpu" -v er="$editor_rss" -v br="$bare_rss" 'BEGIN {
    printf "start-up work (processor seconds, least of 7): editor %.4f, bare window %.4f, ratio %.2f\n", ec, bc, ec / bc
    printf "peak memory (KiB, least of 7): editor %d, bare window %d, ratio %.2f\n", er, br, er / br
}' | tee "$out/startup_figures.txt"
# Figures to read, not to fail on: processor time on a shared machine is no assertion.
awk -v ec="$editor_cpu" -v bc="$bare_cpu" -v er="$editor_rss" -v br="$bare_rss" 'BEGIN {
    printf "targets (at most 1.5 times the bare window): start-up %s, memory %s\n",
        (ec <= 1.5 * bc ? "met" : "NOT MET"), (er <= 1.5 * br ? "met" : "NOT MET")
}' | tee -a "$out/startup_figures.txt"
echo "1 passed, 0 failed"
