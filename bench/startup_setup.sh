# The set-up the start-up benchmarks share, sourced by startup.sh and startup_instructions.sh with `me` set to the
# script's name and `root` and `build` to the source and build folders: the programs checked, a scratch folder
# cleaned up at exit, a private virtual display, and the editor with its help file in a folder of its own, as a
# user starts it ($work/app).
timer=$build/bench/startup_timer
for program in "$timer" "$build/bench/bare_window" "$build/bench/menu_window" "$build/almanook_editor"; do
    [ -x "$program" ] || { echo "$me: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
source "$root/scripts/virtual_display.sh"
start_virtual_display
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
mkdir "$work/app"
cp "$build/almanook_editor" "$build/almanook_help.html" "$work/app/"
