# Sourced by the scripts that run the editor on a private virtual display.
# start_virtual_display [XVFB_OPTION...]: starts Xvfb on a display number of its own choosing, waits until it
# accepts connections, exports DISPLAY, and adds the server's process to the caller's `pids` array, which its
# cleanup ends.
# The server picks a free number itself and names it once it listens (-displayfd): a number that only looks free
# (its socket taken by a server that this machine's /tmp does not show) or two scripts picking the same number
# cannot hand the editor someone else's display, and no client has to connect to see it ready.
# -noreset: the server would otherwise restart whenever its last client leaves, and a client connecting meanwhile
# (the editor right after a check, or between two runs of it) can be refused.
start_virtual_display() {
    local number_file xvfb number=""
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset "$@" 3>"$number_file" >/dev/null 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 200); do
        number=$(head -n 1 "$number_file")
        [ -n "$number" ] || ! kill -0 "$xvfb" 2>/dev/null && break
        sleep 0.05
    done
    rm -f "$number_file"
    if [ -z "$number" ] || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "the virtual display did not start" >&2
        return 1
    fi
    export DISPLAY=":$number"
}
