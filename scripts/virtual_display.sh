# Sourced by the scripts that run the editor on a private virtual display.
# start_virtual_display FIRST LAST [XVFB_OPTION...]: starts Xvfb on the first free display number from FIRST to
# LAST, exports DISPLAY, and adds the server's process to the caller's `pids` array, which its cleanup ends.
start_virtual_display() {
    local first=$1 last=$2 n display="" xvfb
    shift 2
    for n in $(seq "$first" "$last"); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
    done
    if [ -z "$display" ]; then
        echo "no free display number from :$first to :$last" >&2
        return 1
    fi
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp "$@" >/dev/null 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    export DISPLAY=$display
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    # A server that answers while ours has ended is another one, started on the same number meanwhile.
    if ! xdpyinfo >/dev/null 2>&1 || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "the virtual display did not start" >&2
        return 1
    fi
}
