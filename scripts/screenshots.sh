#!/usr/bin/env bash
# Pictures of the editor's windows for the README: the real editor on a private virtual display, a few sample
# records in a copy of its program folder, driven with xdotool as a user would. Each picture is the window alone.
# Then Almanook Connect, from the editor's folder, with a file of contacts opened as a file manager opens it.
# Usage: scripts/screenshots.sh EDITOR HELP_FILE OUT_DIR
#   e.g. scripts/screenshots.sh build/almanook_editor build/almanook_help.html docs
# Writes main-window.png, add-window.png, listing.png, delete-picker.png and connect-window.png into OUT_DIR.
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 EDITOR HELP_FILE OUT_DIR" >&2
    exit 2
fi
editor=$1 help=$2 out=$3
for tool in Xvfb xdotool xdpyinfo import; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh --tests" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
    # Newest first: the editor before the display it draws on.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "screenshots: $*" >&2
    exit 1
}

source "$(dirname "$0")/virtual_display.sh"
start_virtual_display || fail "no virtual display"
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# The editor keeps its records beside itself: a copy of its folder, with the sample data file.
mkdir "$work/app"
cp "$editor" "$work/app/almanook_editor"
connect=$(dirname "$editor")/almanook_connect
[ -x "$connect" ] || fail "no almanook_connect beside $editor"
cp "$connect" "$work/app/almanook_connect"
cp "$help" "$work/app/"
# The data file's own line format, in date order: Windows-1252 (\xe9 is an e acute), CR LF.
record() { # name month day year event every-year(-1 or 0) two-weeks(TRUE or FALSE)
    # Padded by bytes, whatever the locale.
    LC_ALL=C printf '"%-30s",%d,%d,%d,"%-25s",%d,#%s#\r\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7"
}
{
    record 'Grandma Rose' 1 22 1941 Birthday -1 TRUE
    record 'Sam and Priya' 4 30 2015 'Wedding anniversary' -1 TRUE
    record "$(printf 'Ren\xe9e Martin')" 6 9 1988 Birthday -1 FALSE
    record 'Town fair' 9 2 0 'Bake sale' 0 FALSE
    record 'Leo Brown' 11 17 2019 Birthday -1 TRUE
    record 'Book club' 12 5 0 'Year-end dinner' -1 FALSE
} >"$work/app/reminder_data.rem"
chmod a-w "$work/app/reminder_data.rem"  # as the editor leaves it between commands

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true; }
wait_window() { # seconds name
    for _ in $(seq $(($1 * 20))); do
        [ -n "$(window_named "$2")" ] && { sleep 0.4; return 0; }
        sleep 0.05
    done
    fail "the window \"$2\" did not show"
}
wait_gone() { # name
    for _ in $(seq 100); do [ -z "$(window_named "$1")" ] && return 0; sleep 0.05; done
    fail "the window \"$1\" stayed open"
}
# Places are twips of the windows' tables at 15 twips a pixel (96 dots an inch, Qt's default on X11).
click_at() { # window x-twips y-twips
    xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15)) click 1
    sleep 0.3
}
type_text() { xdotool type --delay 30 "$1"; sleep 0.1; }
key() { xdotool key --delay 50 "$@"; sleep 0.2; }
# The pointer is parked off the windows, so that no button shows as hovered.
picture() { # window file
    xdotool mousemove 1270 1010
    sleep 0.3
    import -window "$1" "$out/$2"
    echo "$out/$2"
}

"$work/app/almanook_editor" &
pids+=($!)
wait_window 10 'Almanook Editor' # after the splash
main=$(window_named 'Almanook Editor')
picture "$main" main-window.png

# No window manager gives the keyboard to the main window: a click on it does.
add_window='Add a Birthday or Special Event Record'
click_at "$main" 4000 2400
key alt+e Return # Edit, Add
wait_window 5 "$add_window"
add=$(window_named "$add_window")
type_text 'Mia Chen'; key Tab
type_text 8; key Tab
type_text 3; key Tab
type_text 1995; key Tab
type_text Birthday
picture "$add" add-window.png
click_at "$add" $((120 + 1335 / 2)) $((4800 + 495 / 2)) # Cancel: the sample stays as it is
wait_gone "$add_window"

listing='Birthday/Special Event Records on File'
click_at "$main" 4000 2400
key alt+f Return Return # File, Print, to the Screen
wait_window 5 "$listing"
picture "$(window_named "$listing")" listing.png
click_at "$(window_named "$listing")" $((240 + 855 / 2)) $((600 + 495 / 2)) # OK
wait_gone "$listing"

picker='Pick a Name to Delete that Record'
click_at "$main" 4000 2400
key alt+e Down Down Return # Edit, Delete
wait_window 5 "$picker"
picture "$(window_named "$picker")" delete-picker.png
click_at "$(window_named "$picker")" $((480 + 1695 / 2)) $((4560 + 495 / 2)) # Cancel
wait_gone "$picker"

# Almanook Connect with the plan of a file of contacts, its settings in the scratch folder.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grandma Rose\r\nBDAY:1941-01-22\r\nEND:VCARD\r\n' >"$work/contacts.vcf"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Nora Quinn\r\nBDAY:1990-03-08\r\nEND:VCARD\r\n' >>"$work/contacts.vcf"
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xc5\x81ukasz Nowak\r\nBDAY:--0505\r\nANNIVERSARY:20120714\r\nEND:VCARD\r\n' \
    >>"$work/contacts.vcf"
# The scratch folder as its home, so that the records' place shows as "~/app/reminder_data.rem".
HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state "$work/app/almanook_connect" "$work/contacts.vcf" &
pids+=($!)
for _ in $(seq 200); do
    connect_window=$(xdotool search --onlyvisible --name 'Almanook Connect' 2>/dev/null | head -n 1 || true)
    [ -n "$connect_window" ] && break
    sleep 0.05
done
[ -n "$connect_window" ] || fail "the Connect window did not show"
sleep 1.5 # the plan is read on a thread of its own
picture "$connect_window" connect-window.png
