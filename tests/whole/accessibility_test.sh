#!/usr/bin/env bash
# The real editor read through the desktop's accessibility bus, as a screen reader reads it: at-spi2-core's bus
# launcher on a private session bus and virtual display, accessibility switched on there as a screen reader
# switches it on, and Debian's pyatspi walking the editor's windows. The delete picker's list is named by the line
# above it, and the add window's five boxes by the labels beside them. Nothing reaches the user's own desktop.
# Usage: accessibility_test.sh EDITOR
set -euo pipefail
editor=$1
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
unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON AT_SPI_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME"
source "$(dirname "$0")/../support/accessibility_bus.sh"
start_accessibility_bus "$work"

# One record, so that the delete picker opens.
mkdir "$work/app"
cp "$editor" "$work/app/almanook_editor"
printf '"%-30s",3,14,1950,"%-25s",-1,#TRUE#\r\n' 'Ada Brown' Birthday >"$work/app/reminder_data.rem"
"$work/app/almanook_editor" 2>"$work/editor.log" &
pids+=($!)

/usr/bin/python3 - <<'PY' || fail "read through the accessibility bus (the editor said: $(cat "$work/editor.log"))"
import sys
import time

import pyatspi


def wait_for(what, find, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"FAILED: {what} not found")


def editor():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "almanook_editor":
            return app
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def window(app, caption):
    return wait_for(f'the window "{caption}"', lambda: next(
        (w for w in app if w is not None and w.name == caption and showing(w)), None))


def descendants(node, role):
    return pyatspi.findAllDescendants(node, lambda n: n.getRole() in role)


def related(node, kind):
    return [relation.getTarget(i) for relation in node.getRelationSet() if relation.getRelationType() == kind
            for i in range(relation.getNTargets())]


def menu_command(app, caption):
    item = pyatspi.findDescendant(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == caption)
    assert item is not None, f'no menu command "{caption}"'
    item.queryAction().doAction(0)


def check(condition, message):
    if not condition:
        sys.exit(f"FAILED: {message}")


app = wait_for("the editor on the accessibility bus", editor)
window(app, "Almanook Editor")

# The delete picker: its list named by the line above it, which says that it labels the list; the red strip a
# picture that says what it shows.
menu_command(app, "Delete a Birthday or Special Event Record")
picker = window(app, "Pick a Name to Delete that Record")
lists = descendants(picker, {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE})
check(len(lists) == 1, f"the delete picker shows {len(lists)} lists")
line = "Double Click on a Name, or Click on the Cancel Button"
check(lists[0].name == line, f'the delete picker\'s list is named "{lists[0].name}"')
labels = [n for n in descendants(picker, {pyatspi.ROLE_LABEL}) if n.name == line]
check(len(labels) == 1 and related(labels[0], pyatspi.RELATION_LABEL_FOR) == [lists[0]],
      "the line above the delete picker's list does not say it labels the list")
pictures = [n.name for n in descendants(picker, {pyatspi.ROLE_IMAGE})]
check(pictures == ["A red strip that reads DELETE?"], f"the delete picker's pictures: {pictures}")
cancel = [n for n in descendants(picker, {pyatspi.ROLE_PUSH_BUTTON}) if n.name == "Cancel"]
check(len(cancel) == 1, "the delete picker has no Cancel button")
cancel[0].queryAction().doAction(0)
window(app, "Almanook Editor")
print(f'delete picker: the list is "{line}"')

# The add window: the five boxes named by their labels, in the tab order, each box told its label.
menu_command(app, "Add a Birthday or Special Event Record")
add = window(app, "Add a Birthday or Special Event Record")
boxes = descendants(add, {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY})
names = [box.name.strip() for box in boxes]
check(names == ["Enter Name:", "Month", "Day", "Year", "Enter Event Description:"], f"the add window's boxes: {names}")
for box in boxes:
    label = related(box, pyatspi.RELATION_LABELLED_BY)
    check(len(label) == 1 and label[0].getRole() == pyatspi.ROLE_LABEL and label[0].name == box.name,
          f'the box "{box.name}" is told no label of its name')
    check(related(label[0], pyatspi.RELATION_LABEL_FOR) == [box], f'the label "{box.name}" names another control')
print(f"add window: the boxes are {names}")
PY
echo "through the accessibility bus: the add window's boxes and the delete picker's list carry their labels' names"
