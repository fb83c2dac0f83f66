#!/usr/bin/env bash
# Almanook Connect as a user meets it: installed by the install script with its menu entry, which passes
# desktop-file-validate and takes vCard files; started by the entry's command with a .vcf, as a file manager's
# "Open with" starts it, on a virtual display with the desktop's accessibility bus switched on; the plan read and
# "Add" pressed through that bus, as a screen reader user does; the data file checked against lines built from the
# format; every control of its three sections named. Nothing reaches the user's own desktop.
# Usage: connect_test.sh INSTALL_SCRIPT BUILD_DIR
set -euo pipefail
install=$1 build=$2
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
unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_STATE_HOME=$work/home/.local/state XDG_CONFIG_DIRS=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_DIRS"
bash "$install" "$build" >"$work/install.log" 2>&1 || fail "install: $(cat "$work/install.log")"
dest=$XDG_DATA_HOME/almanook
entry=$XDG_DATA_HOME/applications/almanook-connect.desktop

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
key_of() { sed -n "s/^$2=//p" "$1" | head -n 1; }
[ "$(key_of "$entry" Name)" = "Almanook Connect" ] || fail "Name: $(key_of "$entry" Name)"
[ "$(key_of "$entry" GenericName)" = "Birthday reminders, calendars and contacts" ] || fail "no generic name"
[ "$(key_of "$entry" MimeType)" = "text/vcard;text/x-vcard;" ] || fail "MimeType: $(key_of "$entry" MimeType)"
[ "$(key_of "$entry" Exec)" = "$dest/almanook_connect %F" ] || fail "Exec: $(key_of "$entry" Exec)"
[ "$(key_of "$entry" Icon)" = almanook-editor ] || fail "Icon: $(key_of "$entry" Icon)"
grep -q "text/vcard=almanook-connect.desktop" "$XDG_DATA_HOME/applications/mimeinfo.cache" ||
    fail "the menu's cache of types does not offer the window for vCard files"

source "$(dirname "$0")/../support/accessibility_bus.sh"
start_accessibility_bus "$work"

# A record already there, and a file of two cards: one new, one already there.
record() { printf '"%-30s",%s,%s,%s,"%-25s",-1,%s\r\n' "$1" "$2" "$3" "$4" "$5" "$6"; }
record 'Ada Brown' 3 14 1950 Birthday '#TRUE#' >"$dest/reminder_data.rem"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Brown\r\nBDAY:1950-03-14\r\nEND:VCARD\r\n' >"$work/contacts.vcf"
printf 'BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy Dune\r\nBDAY:19700501\r\nEND:VCARD\r\n' >>"$work/contacts.vcf"

# The entry's command, %F given the file, in the entry's folder.
(cd "$(key_of "$entry" Path)" && exec "$dest/almanook_connect" "$work/contacts.vcf") 2>"$work/connect.log" &
pids+=($!)

/usr/bin/python3 - <<'PY' || fail "read through the accessibility bus (the window said: $(cat "$work/connect.log"))"
import sys
import time

import pyatspi


def wait_for(what, find, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"FAILED: {what}")


def check(condition, message):
    if not condition:
        sys.exit(f"FAILED: {message}")


def connect_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "almanook_connect":
            return app
    return None


def find(node, role, name):
    return pyatspi.findDescendant(node, lambda n: n is not None and n.getRole() == role and n.name == name)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return node.name


app = wait_for("the window on the accessibility bus", connect_app)
add = wait_for('the button "Add the ticked records"',
               lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Add the ticked records"))
wait_for("the plan of the file", lambda: add.getState().contains(pyatspi.STATE_SENSITIVE))
table = find(app, pyatspi.ROLE_TABLE, "Records of the contacts")
check(table is not None, "no table of the contacts' records")
cells = [text_of(table.queryTable().getAccessibleAt(row, 4)) for row in range(table.queryTable().nRows)]
check(sorted(cells) == ["already there", "to add"], f"the rows' states: {cells}")
add.queryAction().doAction(0)
wait_for("the records added", lambda: pyatspi.findDescendant(
    app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_LABEL and text_of(n).startswith("Added 1 record to")))

# Every control of every section has a name a screen reader says.
controls = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
            pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_PAGE_TAB,
            pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_ENTRY}
tabs = pyatspi.findAllDescendants(app, lambda n: n is not None and n.getRole() == pyatspi.ROLE_PAGE_TAB)
check([tab.name for tab in tabs] == ["Import contacts", "Remind me", "Calendars"],
      f"the sections: {[tab.name for tab in tabs]}")
seen = set()
for index, tab in enumerate(tabs):
    tab.queryAction().doAction(0)  # a tab is pressed to show its section
    time.sleep(0.5)
    for node in pyatspi.findAllDescendants(app, lambda n: n is not None and n.getRole() in controls):
        state = node.getState()
        if not state.contains(pyatspi.STATE_SHOWING):
            continue
        check(node.name.strip() != "", f"a {node.getRoleName()} without a name in the section {tab.name}")
        seen.add((node.getRoleName(), node.name))
for wanted in ["Remind me of birthdays when I log in", "Keep this calendar file", "Server address", "Password",
               "Connect to the calendar server", "Publish now", "Show a test notification"]:
    check(any(name == wanted for _, name in seen), f'no control named "{wanted}"')
print(f"{len(seen)} controls, all named")
PY

{
    record 'Ada Brown' 3 14 1950 Birthday '#TRUE#'
    record 'Cy Dune' 5 1 1970 Birthday '#TRUE#'
} >"$work/expected.rem"
cmp -s "$work/expected.rem" "$dest/reminder_data.rem" || fail "the data file: $(cat -A "$dest/reminder_data.rem")"
echo "installed with its entry, opened a .vcf from its command line, added through the accessibility bus, every control named"
