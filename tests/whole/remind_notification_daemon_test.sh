#!/usr/bin/env bash
# The reminder against a real notification daemon (dunst) on a private session bus and virtual display: the
# notification it sends is the one the daemon shows, with the program's name, its summary and the due line as its
# body. Nothing reaches the user's own desktop.
# Usage: remind_notification_daemon_test.sh ALMANOOK_REMIND
set -euo pipefail
remind=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

source "$(dirname "$0")/../../scripts/virtual_display.sh"
start_virtual_display || fail "no virtual display"
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
[ -S "$work/bus" ] || fail "the private session bus did not start"
dunst >"$work/dunst.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do dunstctl count >/dev/null 2>&1 && break; sleep 0.05; done
dunstctl count >/dev/null 2>&1 || fail "dunst did not start: $(cat "$work/dunst.log")"

mkdir "$work/app"
cp "$remind" "$work/app/almanook_remind"
printf '"%-30s",%s,%s,%s,"%-25s",%s,%s\r\n' "Anna Smith" "$(date +%-m)" "$(date +%-d)" 1990 "Birthday" -1 0 \
    >"$work/app/reminder_data.rem"
age=$(($(date +%Y) - 1990))
"$work/app/almanook_remind" >"$work/out" 2>"$work/err" || fail "status $?: $(cat "$work/err")"
line=$(cat "$work/out")
[[ "$line" == "Today, "*": Anna Smith - Birthday ($age)" ]] || fail "printed: $line"

# Shown notifications reach the history once closed, with what the daemon received.
for _ in $(seq 100); do [ "$(dunstctl count displayed)" -ge 1 ] && break; sleep 0.05; done
dunstctl close-all
for _ in $(seq 100); do [ "$(dunstctl count history)" -ge 1 ] && break; sleep 0.05; done
dunstctl history >"$work/history.json"
python3 - "$work/history.json" "$line" <<'PY' || fail "the daemon's history: $(cat "$work/history.json")"
import json, sys
shown = json.load(open(sys.argv[1]))["data"][0]
assert len(shown) == 1, f"{len(shown)} notifications"
value = lambda key: shown[0][key]["data"]
assert value("appname") == "Almanook", value("appname")
assert value("summary") == "Almanook: 1 reminder", value("summary")
assert value("body") == sys.argv[2], value("body")
PY
echo "the notification daemon showed the reminder: $line"
