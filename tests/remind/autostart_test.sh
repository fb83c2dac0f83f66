#!/usr/bin/env bash
# The reminder's autostart entry as the install script writes it: valid for desktop-file-validate, its command the
# installed reminder with --stay, which then reminds from the data file of its own folder; a user who turned the
# entry off keeps it off through the next install, and arguments added to its command (a calendar file to keep)
# stay. The install script gets a build folder with the real reminder and stand-ins for the editor's files. Nothing
# reaches the user's own buses or folders.
# Usage: autostart_test.sh INSTALL_SCRIPT ALMANOOK_REMIND
set -euo pipefail
install=$1 remind=$2
work=$(mktemp -d)
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

build=$work/build
mkdir -p "$build"
cp "$remind" "$build/almanook_remind"
printf '#!/bin/sh\n' >"$build/almanook_editor"
cp "$build/almanook_editor" "$build/almanook_import"
cp "$build/almanook_editor" "$build/almanook_connect"
chmod +x "$build/almanook_editor" "$build/almanook_import" "$build/almanook_connect"
: >"$build/almanook_help.html"
for size in 16 32 48 64 128 256; do
    mkdir -p "$build/icons/hicolor/${size}x$size/apps"
    : >"$build/icons/hicolor/${size}x$size/apps/almanook-editor.png"
done

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -m 700 "$XDG_RUNTIME_DIR"
entry=$XDG_CONFIG_HOME/autostart/almanook-remind.desktop
key_of() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$entry"; }

for data in "$work/data" "$work/odd's \$ \"name\\ 100"; do
    XDG_DATA_HOME=$data bash "$install" "$build"
    [ -f "$entry" ] || fail "no autostart entry"
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
    [ "$(key_of Type)" = Application ] || fail "Type is not Application"
    # Listed by the desktop's startup settings, which hide an entry marked NoDisplay; it is in no menu folder.
    [ -z "$(key_of NoDisplay)" ] || fail "the entry is hidden from the startup settings"
    [ -z "$(key_of Hidden)" ] || fail "a fresh entry is turned off"
    [ -x "$data/almanook/almanook_remind" ] || fail "the reminder is not installed in $data/almanook"
    # An argument added after the program, however its path is quoted, stays through the next install.
    before=$(key_of Exec)
    sed -i "s|^Exec=.*|& --no-notify|" "$entry"
    XDG_DATA_HOME=$data bash "$install" "$build" 2>"$work/err"
    [ "$(key_of Exec)" = "$before --no-notify" ] || fail "the added argument was lost: $(key_of Exec)"
    [ ! -s "$work/err" ] || fail "the install said: $(cat "$work/err")"
    sed -i "s| --no-notify$||" "$entry"
done
# A plain folder needs no quoting: the command is the installed reminder and --stay.
XDG_DATA_HOME=$work/data bash "$install" "$build"
dest=$work/data/almanook
[ "$(key_of Exec)" = "$dest/almanook_remind --stay" ] || fail "Exec is $(key_of Exec)"

# Run as the session runs it, it reminds from its folder's data file (no bus: it prints) and stays.
printf '"Anna Smith                    ",%s,0,"Birthday                 ",-1,0\r\n' "$(date +%-m,%-d)" \
    >"$dest/reminder_data.rem"
read -ra command <<<"$(key_of Exec)"
"${command[@]}" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
    grep -q "Anna Smith" "$work/out" && break
    sleep 0.05
done
grep -q "Anna Smith" "$work/out" || fail "the started reminder printed: $(cat "$work/out" "$work/err")"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the started reminder did not stay"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

# Arguments the user added to the command stay through a new install, as written; with --ics FILE the reminder
# started by it keeps that calendar.
calendar=$work/calendar.ics
sed -i "s|^Exec=.*|& --ics $calendar|" "$entry"
XDG_DATA_HOME=$work/data bash "$install" "$build"
[ "$(key_of Exec)" = "$dest/almanook_remind --stay --ics $calendar" ] || fail "added arguments lost: $(key_of Exec)"
read -ra command <<<"$(key_of Exec)"
"${command[@]}" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
    grep -q "SUMMARY:Anna Smith - Birthday" "$calendar" 2>/dev/null && break
    sleep 0.05
done
grep -q "SUMMARY:Anna Smith - Birthday" "$calendar" 2>/dev/null || fail "no calendar written: $(cat "$work/err")"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
# A quoted argument with blanks stays as written, and the entry stays valid.
quoted="Exec=$dest/almanook_remind --stay --ics \"$work/my calendars/almanook.ics\" --no-notify"
sed -i "s|^Exec=.*|$quoted|" "$entry"
XDG_DATA_HOME=$work/data bash "$install" "$build"
[ "Exec=$(key_of Exec)" = "$quoted" ] || fail "a quoted argument was not kept: $(key_of Exec)"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
# A command that is not the reminder's own is written anew, and the install says so.
sed -i "s|^Exec=.*|Exec=nice $dest/almanook_remind --stay|" "$entry"
XDG_DATA_HOME=$work/data bash "$install" "$build" 2>"$work/err"
[ "$(key_of Exec)" = "$dest/almanook_remind --stay" ] || fail "another command was kept: $(key_of Exec)"
grep -q "written anew" "$work/err" || fail "nothing said of the command written anew: $(cat "$work/err")"

# Turned off by hand or by the desktop's settings, it stays off through a new install; the format allows blanks
# around "=". The same key in another group turns nothing off.
for off in "Hidden=true" "X-GNOME-Autostart-enabled=false" "Hidden = true" "X-GNOME-Autostart-enabled =false"; do
    sed -i '/^Hidden/d; /^X-GNOME-Autostart-enabled/d' "$entry"
    echo "$off" >>"$entry"
    XDG_DATA_HOME=$work/data bash "$install" "$build"
    key=${off%%[ =]*}
    [ -n "$(key_of "$key")" ] || fail "a new install turned the entry on again ($off)"
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
done
sed -i '/^Hidden/d; /^X-GNOME-Autostart-enabled/d' "$entry"
printf '[Desktop Action other]\nHidden=true\n' >>"$entry"
XDG_DATA_HOME=$work/data bash "$install" "$build"
[ -z "$(key_of Hidden)" ] || fail "a Hidden key outside [Desktop Entry] turned the entry off"

# An entry that is a link (into a synchronised folder, say) is written through: the link stays, the file it leads
# to is the new entry and keeps its mode.
mkdir -p "$work/synced"
mv "$entry" "$work/synced/remind.desktop"
chmod 600 "$work/synced/remind.desktop"
ln -s "$work/synced/remind.desktop" "$entry"
XDG_DATA_HOME=$work/data bash "$install" "$build"
[ -L "$entry" ] || fail "the link to the entry was replaced by a file"
grep -q -- "--stay" "$work/synced/remind.desktop" || fail "the file the link leads to was not written"
[ "$(stat -c %a "$work/synced/remind.desktop")" = 600 ] || fail "the linked entry's mode was not kept"
rm "$entry"

# A link to something other than a file (as to /dev/null, which turns the entry off) is left as it is: nothing is
# written in its place or beside it. A named pipe stands in for the device.
mkfifo "$work/synced/masked"
ln -s "$work/synced/masked" "$entry"
XDG_DATA_HOME=$work/data bash "$install" "$build" 2>"$work/err" || fail "a link to a named pipe: $(cat "$work/err")"
[ -p "$work/synced/masked" ] || fail "the install replaced what the entry's link leads to"
[ "$(readlink "$entry")" = "$work/synced/masked" ] || fail "the install replaced the entry's link"
[ "$(ls -A "$work/synced")" = "$(printf 'masked\nremind.desktop')" ] || fail "the install wrote beside the pipe"
grep -q "left as it is" "$work/err" || fail "nothing said of the entry left as it is: $(cat "$work/err")"
rm "$entry"

# A file replaced keeps the mode its owner gave it.
XDG_DATA_HOME=$work/data bash "$install" "$build"
chmod 600 "$entry"
chmod 700 "$work/data/almanook/almanook_remind"
XDG_DATA_HOME=$work/data bash "$install" "$build"
[ "$(stat -c %a "$entry")" = 600 ] || fail "the entry's mode was not kept"
[ "$(stat -c %a "$work/data/almanook/almanook_remind")" = 700 ] || fail "the reminder's mode was not kept"

# The new files are written under names nobody can foresee: a link planted under the names an install used to
# write first sends nothing elsewhere.
echo "keep me" >"$work/victim"
ln -s "$work/victim" "$XDG_CONFIG_HOME/autostart/.almanook-remind.desktop.new"
ln -s "$work/victim" "$work/data/almanook/.almanook_editor.new"
XDG_DATA_HOME=$work/data bash "$install" "$build"
[ "$(cat "$work/victim")" = "keep me" ] || fail "the install wrote through a planted link"
[ -z "$(find "$XDG_CONFIG_HOME" "$work/data" -name '.*.??????????')" ] || fail "the install left temporary files"

# A program folder whose name holds a percent sign is refused: launchers refuse the escaped form.
if XDG_DATA_HOME="$work/100% data" bash "$install" "$build" 2>"$work/err"; then
    fail "a program folder with a percent sign was installed into"
fi
grep -q "percent sign" "$work/err" || fail "the refusal said: $(cat "$work/err")"
[ ! -e "$work/100% data" ] || fail "the refused install wrote into its folder"
echo "autostart entry valid, its command reminds and stays, added arguments kept, turned off it stays off, links written through, odd names refused"
