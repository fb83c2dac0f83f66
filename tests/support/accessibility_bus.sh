# Sourced by the whole-program tests that read a program through the desktop's accessibility bus, as a screen
# reader reads it: a private session bus in WORK, at-spi2-core's bus launcher on it, and accessibility switched on
# there as a screen reader switches it on. The caller's `pids` array takes the processes to end, and its `fail`
# says what went wrong. Nothing reaches the user's own desktop.
start_accessibility_bus() { # work
    local work=$1
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
    [ -S "$work/bus" ] || fail "the private session bus did not start"
    local launcher=/usr/libexec/at-spi-bus-launcher
    [ -x "$launcher" ] || fail "at-spi2-core's bus launcher is missing"
    "$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do accessibility_bus_property Get string:org.a11y.Status string:IsEnabled >/dev/null 2>&1 && break; sleep 0.05; done
    accessibility_bus_property Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null ||
        fail "accessibility could not be switched on: $(cat "$work/launcher.log")"
}

accessibility_bus_property() { # method arguments...
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties."$@"
}
