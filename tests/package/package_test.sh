#!/usr/bin/env bash
# The Debian package as scripts/package.sh builds it: its files, owners and modes against the list below, the
# autostart entry a conffile, lintian without errors or warnings, the menu entries, the AppStream file and the
# manual pages valid, the reminder's page naming the options it refuses together. Then the package unpacked into a
# throwaway root, its editor started on a virtual display by an ordinary user from that root's usr/bin, which the
# user cannot write: a record typed in lands in the user's ~/.local/share/almanook/, made for that user alone, F1
# finds the help in usr/share/almanook/, the package's reminder lists the record, and its import adds a card to
# the same file. Nothing is installed.
# Usage: package_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    # The editor before the display it shows on.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$source_dir/scripts/package.sh" >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "package.sh failed"; }
version=$(sed -n 's/^project(Almanook VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
deb=$source_dir/build-package/almanook_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package named $deb"

# Every file and link with its mode and owner; folders are left to the files they hold.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort >"$work/contents"
sort >"$work/expected" <<'EOF'
-rw-r--r-- root/root ./etc/xdg/autostart/almanook-remind.desktop
-rwxr-xr-x root/root ./usr/bin/almanook_connect
-rwxr-xr-x root/root ./usr/bin/almanook_editor
-rwxr-xr-x root/root ./usr/bin/almanook_import
-rwxr-xr-x root/root ./usr/bin/almanook_remind
-rw-r--r-- root/root ./usr/share/almanook/almanook_help.html
-rw-r--r-- root/root ./usr/share/applications/almanook-connect.desktop
-rw-r--r-- root/root ./usr/share/applications/almanook-editor.desktop
-rw-r--r-- root/root ./usr/share/doc/almanook/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/almanook/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/almanook-editor.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/almanook-editor.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/almanook-editor.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/almanook-editor.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/almanook-editor.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/almanook-editor.png
-rw-r--r-- root/root ./usr/share/man/man1/almanook_connect.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/almanook_editor.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/almanook_import.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/almanook_remind.1.gz
-rw-r--r-- root/root ./usr/share/metainfo/org.example.almanook.metainfo.xml
EOF
diff -u "$work/expected" "$work/contents" || fail "the package's files are not the list"

dpkg-deb --control "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/xdg/autostart/almanook-remind.desktop ] ||
    fail "the autostart entry is not the package's one conffile"
[ "$(dpkg-deb --field "$deb" Package)" = almanook ] && [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] ||
    fail "the package's name or version is not almanook $version"
[ "$(dpkg-deb --field "$deb" Maintainer)" = "Almanook developers <almanook@example.org>" ] ||
    fail "the maintainer is not the project's"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "the dependencies were not worked out"
# The keyring's library, which QtKeychain loads only when it runs, is named by hand.
dpkg-deb --field "$deb" Depends | grep -q 'libsecret-1-0' || fail "the package does not depend on libsecret-1-0"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6keychain1' || fail "the package does not depend on QtKeychain"
# The one version is the one the windows show.
[ "$version" = 3.2 ] || fail "the project's version is $version, not the 3.2 of the splash and About windows"
echo "contents, conffile and control fields: as listed"

# Errors and warnings fail; the informational tags are looked at by hand.
lintian --fail-on error,warning "$deb" 2>&1 | tee "$work/lintian" ||
    fail "lintian found errors or warnings"
echo "lintian: no errors or warnings"

root=$work/root
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/org.example.almanook.metainfo.xml" ||
    fail "the AppStream file does not validate"
for entry in almanook-editor almanook-connect; do
    desktop-file-validate "$root/usr/share/applications/$entry.desktop" || fail "the menu entry $entry does not validate"
done
# The file manager offers the Connect window for contacts.
grep -qx 'MimeType=text/vcard;text/x-vcard;' "$root/usr/share/applications/almanook-connect.desktop" ||
    fail "the Connect window's entry does not take vCard files"
# Its second launchable: software centres show both windows.
grep -q '<launchable type="desktop-id">almanook-connect.desktop</launchable>' \
    "$root/usr/share/metainfo/org.example.almanook.metainfo.xml" || fail "the AppStream file does not launch Connect"
desktop-file-validate "$root/etc/xdg/autostart/almanook-remind.desktop" || fail "the autostart entry does not validate"
grep -qx 'TryExec=almanook_remind' "$root/etc/xdg/autostart/almanook-remind.desktop" ||
    fail "the autostart entry does not do nothing once the reminder is gone"
# Listed by the desktop's startup settings, which leave out an entry marked NoDisplay.
! grep -q '^NoDisplay' "$root/etc/xdg/autostart/almanook-remind.desktop" || fail "the autostart entry is hidden"
for page in almanook_editor almanook_remind almanook_import almanook_connect; do
    man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null | grep . && fail "$page.1: man warns"
    man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" || fail "$page.1 shows no page"
done
man -l "$root/usr/share/man/man1/almanook_remind.1.gz" 2>/dev/null | grep -q "^EXIT STATUS" ||
    fail "almanook_remind.1 has no exit statuses"
for program in almanook_remind almanook_import; do
    [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version: $("$root/usr/bin/$program" --version)"
    [ "$(zcat "$root/usr/share/man/man1/$program.1.gz" | head -n 1)" = ".TH ${program^^} 1 \"2026-12-14\" \"Almanook $version\" \"User Commands\"" ] ||
        fail "$program.1 does not name the version: $(zcat "$root/usr/share/man/man1/$program.1.gz" | head -n 1)"
done
[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/almanook_connect" --version)" = "almanook_connect $version" ] ||
    fail "almanook_connect --version: $(QT_QPA_PLATFORM=offscreen "$root/usr/bin/almanook_connect" --version)"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.example.almanook.metainfo.xml" ||
    fail "the AppStream release is not $version"
# Each pair of options the reminder refuses together is named where its page tells exit status 2.
status2=$(MANWIDTH=1000 man -l "$root/usr/share/man/man1/almanook_remind.1.gz" 2>/dev/null |
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' | sed -n '/^ *2 /,/^ *3 /p')
for pair in "--stay --days 1" "--stay --date 2027-01-01" "--ics - --days 1" "--stay --ics -"; do
    status=0
    "$root/usr/bin/almanook_remind" $pair >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "almanook_remind $pair exited with $status, not 2"
    for option in $(grep -o -- '--[a-z]*' <<<"$pair"); do
        grep -q -- "$option" <<<"$status2" || fail "almanook_remind.1 does not name $option under exit status 2 ($pair)"
    done
done
echo "AppStream file, entries and manual pages: valid"

# An ordinary user: this one, or "nobody" when the test runs as the super-user. Either way the unpacked usr/bin,
# as in a system install, is not the user's to write.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chmod 755 "$work"
fi
chmod -R a-w "$root/usr"
home=$work/home
mkdir -m 700 "$home" "$work/runtime"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$home" "$work/runtime"
user_env=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS
    HOME="$home" XDG_RUNTIME_DIR="$work/runtime")
run_as_user() {
    "${user_env[@]}" "${as_user[@]}" "$@"
}
run_as_user test -w "$root/usr/bin" && fail "the user can write the unpacked usr/bin"

source "$source_dir/scripts/virtual_display.sh"
start_virtual_display || fail "no virtual display"

main_window() { xdotool search --onlyvisible --name '^Almanook Editor$' 2>/dev/null || true; }
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_window() { # name
    for _ in $(seq 200); do
        [ -n "$(window_named "$1")" ] && { sleep 0.3; return 0; }
        sleep 0.05
    done
    fail "the window \"$1\" did not show"
}
# Places are twips of the windows' tables at 15 twips a pixel (96 dots an inch, Qt's default on X11).
click_at() { # window x-twips y-twips
    xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15)) click 1
    sleep 0.3
}
type_text() { xdotool type --delay 30 "$1"; sleep 0.1; }
key() { xdotool key --delay 50 "$@"; sleep 0.2; }

# A dry run of the package's import shows its plan and makes nothing, not even the user's records folder.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy Dune\r\nBDAY:1970-05-01\r\nEND:VCARD\r\n' >"$work/dry.vcf"
chmod 644 "$work/dry.vcf"
run_as_user "$root/usr/bin/almanook_import" --dry-run "$work/dry.vcf" | grep -q 'Cy Dune' ||
    fail "the package's import did not show its plan"
[ ! -e "$home/.local/share/almanook" ] || fail "a dry run of the import made the records folder"
echo "import: a dry run makes nothing"

(cd "$home" && exec "${user_env[@]}" "${as_user[@]}" "$root/usr/bin/almanook_editor") &
editor=$!
pids+=("$editor")
wait_window 'Almanook Editor'
main=$(main_window)
add_window='Add a Birthday or Special Event Record'
click_at "$main" 4000 2400
key alt+e Return
wait_window "$add_window"
add=$(window_named "$add_window")
type_text 'Ada Brown'; key Tab
type_text 3; key Tab
type_text 14; key Tab
type_text 1950; key Tab
type_text Birthday
click_at "$add" $((120 + 1335 / 2)) $((3840 + 495 / 2))    # OK
[ -z "$(window_named "$add_window")" ] || fail "the add window stayed open after OK"

# The line as the editor writes it, built here independently: name and event blank-padded to 30 and 25, CR LF.
printf '"%-30s",%s,%s,%s,"%-25s",%s,%s\r\n' 'Ada Brown' 3 14 1950 Birthday -1 '#TRUE#' >"$work/expected.rem"
records=$home/.local/share/almanook
cmp "$work/expected.rem" "$records/reminder_data.rem" || fail "the user's data file is not the record typed in"
for folder in "$home/.local" "$home/.local/share" "$records"; do
    [ "$(stat -c '%a %U' "$folder")" = "700 $(run_as_user id -un)" ] ||
        fail "$folder is not the user's alone: $(stat -c '%a %U' "$folder")"
done
# F1 opens the help, which the package has in usr/share/almanook/ rather than beside the editor.
click_at "$main" 4000 2400
key F1
wait_window 'Almanook Help'
[ -z "$(find "$root" -newer "$deb" ! -type d)" ] || fail "the editor wrote into the unpacked root"
echo "editor: the record typed in is in the user's own ~/.local/share/almanook; its help opens"

listed=$(run_as_user "$root/usr/bin/almanook_remind" --date 2027-03-10 --no-notify)
echo "$listed"
grep -q 'Ada Brown.*Birthday' <<<"$listed" || fail "the package's reminder does not list the record"
echo "reminder: lists it"

# The package's import, once the editor that holds the folder has ended, adds to the same file.
kill "$editor"
wait "$editor" 2>/dev/null || true
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Green\r\nBDAY:1960-03-12\r\nEND:VCARD\r\n' >"$work/contacts.vcf"
chmod 644 "$work/contacts.vcf"
run_as_user "$root/usr/bin/almanook_import" --yes "$work/contacts.vcf" || fail "the package's import did not add the card"
[ "$(grep -c . "$records/reminder_data.rem")" -eq 2 ] || fail "the import did not add to the user's data file"
run_as_user "$root/usr/bin/almanook_remind" --date 2027-03-10 --no-notify | grep -q 'Bob Green.*Birthday' ||
    fail "the reminder does not list the imported record"
echo "import: adds to the user's own data file"

# Every command of the help, the README and the manual pages, by its bare name, as the ordinary user with the
# package's programs on the path, finds its program.
examples=$work/examples
mkdir "$examples"
cp "$work/contacts.vcf" "$examples/"
chmod -R a+rwX "$examples"
(cd "$examples" && run_as_user env PATH="$root/usr/bin:/usr/bin:/bin" DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
    bash "$source_dir/tests/support/doc_examples.sh" "$root/usr/share/almanook/almanook_help.html" \
    "$source_dir/README.md" "$root"/usr/share/man/man1/*.1.gz) || fail "a command of the documentation is not found"

# The help's recipes for the login reminder of a package install, followed in the user's home: the package's entry
# copied into ~/.config/autostart (from the unpacked root here, /etc/xdg/autostart in a real install), then turned
# off, and given a calendar to keep. Each copy stays valid and does what the recipe says.
autostart=$home/.config/autostart
run_as_user mkdir -p "$autostart"
run_as_user cp "$root/etc/xdg/autostart/almanook-remind.desktop" "$autostart/"
entry=$autostart/almanook-remind.desktop
run_as_user sh -c "echo Hidden=true >>'$entry'"
desktop-file-validate "$entry" || fail "the entry turned off does not validate"
[ "$(sed -n 's/^Hidden=//p' "$entry")" = true ] || fail "the entry is not turned off"
run_as_user sed -i '/^Hidden=true$/d; s|^Exec=.*|& --ics '"$home"'/almanook.ics|' "$entry"
desktop-file-validate "$entry" || fail "the entry with a calendar does not validate"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "almanook_remind --stay --ics $home/almanook.ics" ] || fail "the entry's command is $exec_line"
read -ra command <<<"$exec_line"
rm -f "$home/almanook.ics"
(cd "$home" && run_as_user env PATH="$root/usr/bin:/usr/bin:/bin" DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
    timeout 3 "${command[@]}" >/dev/null 2>&1) || true
grep -q 'SUMMARY:Bob Green - Birthday' "$home/almanook.ics" || fail "the entry's command kept no calendar"
echo "documentation: every command found by its name; the login reminder's recipes give the entry they say"
