#!/usr/bin/env bash
# The real editor on a virtual display, driven as a user would: the splash, then the main window, a second start
# refused, records added, edited, listed and deleted, a font chosen, the close box, and a restart that reads the
# font back. Its start-up is timed by the benchmarks (bench/startup.sh), not here.
# Usage: whole_program_test.sh EDITOR HELP_FILE SEND_CLOSE OUTPUT_DIR
set -euo pipefail
editor=$1 help=$2 send_close=$3 out=$4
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

source "$(dirname "$0")/../../scripts/virtual_display.sh"
start_virtual_display || fail "no virtual display"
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
# The print server's library (and the twenty it needs) loads when something is printed, not at every start.
! grep -q libcups "/proc/$editor_pid/maps" || fail "the start-up loaded the print server's library"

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

# Two records added and one edited through the windows, typed as a user would; the data file's bytes checked.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_window() { # name
    for _ in $(seq 100); do
        [ -n "$(window_named "$1")" ] && { sleep 0.3; return 0; }
        sleep 0.05
    done
    fail "the window \"$1\" did not show"
}
# Places are twips of the windows' tables at 15 twips a pixel (96 dots an inch, Qt's default on X11).
click_at() { # window x-twips y-twips [clicks]
    xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15)) click --repeat "${4:-1}" --delay 100 1
    sleep 0.3
}
type_text() { xdotool type --delay 30 "$1"; sleep 0.1; }
key() { xdotool key --delay 50 "$@"; sleep 0.2; }
add_window='Add a Birthday or Special Event Record'

# No window manager gives the keyboard to the main window after the refusal box went: a click on it does.
click_at "$main" 4000 2400
key alt+e Return
wait_window "$add_window"
add=$(window_named "$add_window")
type_text 'Ada Brown'; key Tab
type_text 3; key Tab
type_text 14; key Tab          # the event is empty: the year box keeps the user, silently
type_text 1950; key Tab
type_text Birthday
import -window root "$out/add_window.png"
click_at "$add" $((120 + 1335 / 2)) $((3840 + 495 / 2))    # OK
[ -z "$(window_named "$add_window")" ] || fail "the add window stayed open after OK"

click_at "$main" 4000 2400
key alt+e Return
wait_window "$add_window"
type_text 'Town fair'; key Tab
type_text 9; key Tab
type_text 2; key Tab Tab       # the year box is left empty on its second stay
type_text 'Bake sale'
click_at "$add" $((5880 + 120 + 1000)) $((3480 + 600 + 495 / 2))   # One Time Only Event
click_at "$add" $((1680 + 120 + 1000)) $((3480 + 600 + 495 / 2))   # One Week Before Event
click_at "$add" $((120 + 1335 / 2)) $((3840 + 495 / 2))            # OK

click_at "$main" 4000 2400
key alt+e Down Return
wait_window 'Pick a Name to Edit that Record'
picker=$(window_named 'Pick a Name to Edit that Record')
click_at "$picker" $((2760 + 1500)) $((840 + 150)) 2            # double-click the first name
wait_window 'Edit a Birthday or Special Event Record'
edit=$(window_named 'Edit a Birthday or Special Event Record')
click_at "$edit" $((3960 + 2000)) $((2760 + 210))                 # the event box
key ctrl+a
type_text Wedding
click_at "$edit" $((120 + 1335 / 2)) $((3840 + 495 / 2))           # OK
[ -z "$(window_named 'Edit a Birthday or Special Event Record')" ] || fail "the edit window stayed open after OK"

printf '"%-30s",3,14,1950,"%-25s",-1,#TRUE#\r\n"%-30s",9,2,0,"%-25s",0,#FALSE#\r\n' \
    'Ada Brown' Wedding 'Town fair' 'Bake sale' >"$work/expected.rem"
import -window root "$out/after_edit.png"
cmp "$work/expected.rem" "$work/app/reminder_data.rem" || fail "the data file is not what was typed"
[ -w "$work/app/reminder_data.rem" ] && [ "$(id -u)" -ne 0 ] && fail "the data file was left writable"
echo "add, add, edit: the data file holds the typed records, in date order"

# Listed on the screen, one record deleted through its picker with the question answered OK, listed again.
listing='Birthday/Special Event Records on File'
list_on_screen() { # picture
    click_at "$main" 4000 2400
    key alt+f Return Return     # File, Print, to the Screen
    wait_window "$listing"
    import -window root "$out/$1"
    click_at "$(window_named "$listing")" $((240 + 855 / 2)) $((600 + 495 / 2))   # OK
    [ -z "$(window_named "$listing")" ] || fail "the listing stayed open after OK"
}
list_on_screen listing_before_delete.png
click_at "$main" 4000 2400
key alt+e Down Down Return
wait_window 'Pick a Name to Delete that Record'
import -window root "$out/delete_picker.png"
click_at "$(window_named 'Pick a Name to Delete that Record')" $((2760 + 1500)) $((720 + 150)) 2   # the first name
wait_window '!!!HEY!!!'
import -window root "$out/delete_question.png"
key shift+Tab space            # Cancel is the default: OK is one step back
for _ in $(seq 100); do [ -z "$(window_named '!!!HEY!!!')" ] && break; sleep 0.05; done
[ -z "$(window_named 'Pick a Name to Delete that Record')" ] || fail "the delete picker stayed open"
printf '"%-30s",9,2,0,"%-25s",0,#FALSE#\r\n' 'Town fair' 'Bake sale' >"$work/expected.rem"
cmp "$work/expected.rem" "$work/app/reminder_data.rem" || fail "the data file is not the one record left"
list_on_screen listing_after_delete.png
echo "list, delete, list: the data file holds the record left"

# Options, Fonts: a face, a style and a size chosen in Qt's own dialog with its keyboard accelerators, accepted;
# the settings file's bytes; the main window stays alone in front; the add window opened afterwards shows the font.
# The empty add window in the default font, to tell the chosen font from it.
click_at "$main" 4000 2400
key alt+e Return
wait_window "$add_window"
import -window "$(window_named "$add_window")" "$work/add_default.png"
click_at "$(window_named "$add_window")" $((120 + 1335 / 2)) $((4800 + 495 / 2))   # Cancel
click_at "$main" 4000 2400
key alt+o Return
wait_window 'Select Font'
key alt+f
type_text 'DejaVu Serif'
key alt+y
type_text Book
key alt+s ctrl+a
type_text 16
import -window root "$out/font_dialog.png"
key Return
for _ in $(seq 100); do [ -z "$(window_named 'Select Font')" ] && break; sleep 0.05; done
[ -z "$(window_named 'Select Font')" ] || fail "the font dialog stayed open after Return"
printf '"DejaVu Serif",#FALSE#,#FALSE#,16\r\n' >"$work/expected.remind"
cmp "$work/expected.remind" "$work/app/editfonts.remind" || fail "the settings file is not the font chosen"
[ "$(visible_of "$editor_pid")" = "$main" ] || fail "the font command left another window than the main window shown"
click_at "$main" 4000 2400
key alt+e Return
wait_window "$add_window"
import -window root "$out/add_window_font.png"
import -window "$(window_named "$add_window")" "$work/add_font_before.png"
changed=$(compare -metric AE "$work/add_default.png" "$work/add_font_before.png" null: 2>&1 || true)
[ "${changed%% *}" -gt 1000 ] 2>/dev/null || fail "the add window does not show the chosen font ($changed pixels differ)"
click_at "$(window_named "$add_window")" $((120 + 1335 / 2)) $((4800 + 495 / 2))   # Cancel
[ -z "$(window_named "$add_window")" ] || fail "the add window stayed open after Cancel"
echo "fonts: the choice is in the settings file and the record windows"

"$send_close" "$main"
for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$editor_pid" 2>/dev/null && fail "the close box did not end the editor"
wait "$editor_pid" || fail "the editor ended with an error"
echo "close box: the editor ended"

# A restart reads the font back: its add window looks as the one shown right after the choice (but for the
# text cursor's blink).
"$app" &
editor_pid=$!
pids+=("$editor_pid")
wait_for 8 main_window || fail "the main window never showed after the restart"
main=$(main_window)
sleep 0.3
click_at "$main" 4000 2400
key alt+e Return
wait_window "$add_window"
import -window "$(window_named "$add_window")" "$work/add_font_after.png"
differing=$(compare -metric AE "$work/add_font_before.png" "$work/add_font_after.png" null: 2>&1 || true)
[ "${differing%% *}" -lt 200 ] 2>/dev/null || fail "the add window after a restart differs from the chosen font's ($differing pixels)"
"$send_close" "$main"
for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$editor_pid" 2>/dev/null && fail "the close box did not end the restarted editor"
echo "restart: the font is read back"

echo "1 passed, 0 failed"
