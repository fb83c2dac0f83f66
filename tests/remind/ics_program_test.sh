#!/usr/bin/env bash
# `almanook_remind --ics` as a user runs it: the calendar written to a file or standard output with the notes on
# standard error, an unchanged calendar left alone, a link written through, a missing data file giving a calendar
# without events, and the exit statuses: 1 with the file's name and the reason for a data file that cannot be read
# (the calendar left as it was) or a calendar that cannot be written, 2 for options that do not go together. No
# session bus: nothing reaches the user's desktop.
# Usage: ics_program_test.sh ALMANOOK_REMIND
set -euo pipefail
remind=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config LC_ALL=C.UTF-8
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -m 700 "$XDG_RUNTIME_DIR"
app=$work/app
mkdir "$app"
cp "$remind" "$app/almanook_remind"
data=$app/reminder_data.rem
record() { # name month day year event every_year two_weeks
    printf '"%-30s",%s,%s,%s,"%-25s",%s,%s\r\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7"
}
{
    record 'Anna Smith' 1 2 2000 'Birthday' -1 '#FALSE#'
    record 'April' 4 31 0 'Birthday' -1 '#TRUE#'
} >"$data"
touch -d '2020-01-02 03:04:05' "$data"

# `run STATUS ARGS...`: runs the reminder, its output in $work/out and $work/err.
run() {
    local status=$1 got=0
    shift
    "$app/almanook_remind" "$@" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$status" ] || fail "$*: status $got, not $status; stderr: $(cat "$work/err")"
}
note="almanook_remind: 1 record has a date that exists in no year and is left out."

# To standard output: the calendar alone there, the note on standard error.
run 0 --ics - --date 2026-06-01
head -c 17 "$work/out" | cmp -s - <(printf 'BEGIN:VCALENDAR\r\n') || fail "standard output: $(head -3 "$work/out")"
grep -q $'^SUMMARY:Anna Smith - Birthday\r$' "$work/out" || fail "no event for Anna Smith"
grep -q $'^DTSTAMP:20200102T030405Z\r$' "$work/out" || fail "DTSTAMP is not the data file's time"
[ "$(grep -c BEGIN:VEVENT "$work/out")" = 1 ] || fail "not one event"
[ "$(cat "$work/err")" = "$note" ] || fail "standard error: $(cat "$work/err")"
cp "$work/out" "$work/expected.ics"

# To a file: the same bytes; run again, the file is left alone.
calendar=$work/calendars/almanook.ics
mkdir "$work/calendars"
run 0 --ics "$calendar" --date 2026-06-01
cmp -s "$calendar" "$work/expected.ics" || fail "the file differs from standard output"
[ ! -s "$work/out" ] || fail "printed: $(cat "$work/out")"
touch -d '2001-01-01' "$calendar"
run 0 --ics "$calendar" --date 2026-07-01
[ "$(stat -c %Y "$calendar")" = "$(date -d 2001-01-01 +%s)" ] || fail "an unchanged calendar was written again"
[ -z "$(find "$work/calendars" -name '*.ics?*' -o -name '.*' -type f)" ] || fail "a temporary file was left"

# A link at the calendar is written through, and stays.
mv "$calendar" "$work/synced.ics"
: >"$work/synced.ics"
ln -s "$work/synced.ics" "$calendar"
run 0 --ics "$calendar" --date 2026-06-01
[ -L "$calendar" ] || fail "the link was replaced"
cmp -s "$work/synced.ics" "$work/expected.ics" || fail "the file the link leads to was not written"

# A data file that cannot be read: status 1 naming it, the calendar left as it was.
mv "$data" "$work/data.keep"
mkdir "$data"
run 1 --ics "$calendar" --date 2026-06-01
grep -q "reminder_data.rem" "$work/err" || fail "the message does not name the data file: $(cat "$work/err")"
cmp -s "$work/synced.ics" "$work/expected.ics" || fail "the calendar was changed"
rmdir "$data"

# No data file: a calendar without events.
run 0 --ics - --date 2026-06-01
[ "$(tr -d '\r' <"$work/out")" = "$(printf 'BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Almanook//Almanook %s//EN\nCALSCALE:GREGORIAN\nX-WR-CALNAME:Almanook\nEND:VCALENDAR' \
    "$("$app/almanook_remind" --version | cut -d' ' -f2)")" ] || fail "no data file gave: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "no data file said: $(cat "$work/err")"
mv "$work/data.keep" "$data"

# A calendar that cannot be written: status 1 with its name and the reason.
run 1 --ics "$work/no such folder/almanook.ics"
grep -q "no such folder/almanook.ics could not be written: " "$work/err" || fail "the message: $(cat "$work/err")"

# The records' own files are never the calendar, nor is anything but a plain file, which is looked at without
# waiting on it: status 1, the reason, and every file as it was.
cp -p "$data" "$work/data.copy"
ln -s "$data" "$work/link-to-data.ics"
mkfifo "$work/pipe.ics"
for target in "$data" "$app/reminder_data.bak" "$work/link-to-data.ics" "$work/pipe.ics"; do
    got=0
    timeout 10 "$app/almanook_remind" --ics "$target" --date 2026-06-01 >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = 1 ] || fail "--ics $target: status $got, not 1"
    case $target in
    *pipe.ics) grep -qx "almanook_remind: $target could not be written: it is a named pipe (FIFO), not a plain file." \
        "$work/err" || fail "--ics $target: $(cat "$work/err")" ;;
    *) grep -qx "almanook_remind: $target is the records' own file; choose another name for the calendar." \
        "$work/err" || fail "--ics $target: $(cat "$work/err")" ;;
    esac
    cmp -s "$data" "$work/data.copy" || fail "--ics $target changed the data file"
    [ "$(stat -c '%a %Y' "$data")" = "$(stat -c '%a %Y' "$work/data.copy")" ] || fail "--ics $target touched the data file"
    [ ! -e "$app/reminder_data.bak" ] || fail "--ics $target made a back up"
done
[ -p "$work/pipe.ics" ] || fail "the named pipe was replaced"

# Options that do not go together.
for options in "--ics $work/a.ics --days 3" "--stay --ics $work/a.ics --date 2026-06-01" \
    "--ics $work/a.ics --ics $work/b.ics" "--ics" "--stay --ics -"; do
    read -ra arguments <<<"$options"
    run 2 "${arguments[@]}"
    [ -s "$work/err" ] || fail "$options: nothing said"
done
[ ! -e "$work/a.ics" ] && [ ! -e "$work/b.ics" ] || fail "a refused run wrote a calendar"

# A staying reminder follows the calendar file its autostart entry names (the Connect window's choice), from the
# entry's changes on: a file named there is kept at once, and no longer once the entry stops naming it.
mkdir -p "$XDG_CONFIG_HOME/autostart"
entry=$XDG_CONFIG_HOME/autostart/almanook-remind.desktop
printf '[Desktop Entry]\nType=Application\nExec=almanook_remind --stay\n' >"$entry"
"$app/almanook_remind" --stay >"$work/stay.out" 2>"$work/stay.err" &
stay=$!
trap 'kill $stay 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
[ ! -e "$work/followed.ics" ] || fail "a calendar was kept before the entry named one"
printf '[Desktop Entry]\nType=Application\nExec=almanook_remind --stay --ics "%s"\n' "$work/followed.ics" >"$entry.new"
mv "$entry.new" "$entry"
for _ in $(seq 50); do [ -s "$work/followed.ics" ] && break; sleep 0.1; done
grep -q "SUMMARY:Anna Smith - Birthday" "$work/followed.ics" || fail "the entry's calendar was not kept at once"
printf '[Desktop Entry]\nType=Application\nExec=almanook_remind --stay\n' >"$entry"
sleep 1
cp "$work/followed.ics" "$work/followed.copy"
record 'Bert Jones' 3 4 0 'Birthday' -1 '#TRUE#' >>"$data"
sleep 2
cmp -s "$work/followed.ics" "$work/followed.copy" || fail "the calendar was kept after the entry stopped naming it"
kill $stay
wait $stay || true

# A named pipe as the entry holds nothing up: the staying reminder reminds at once.
rm "$entry"
mkfifo "$entry"
record 'Due Soon' "$(date -d '+2 days' +%-m)" "$(date -d '+2 days' +%-d)" 0 Birthday -1 '#TRUE#' >>"$data"
timeout 5 "$app/almanook_remind" --stay --no-notify >"$work/fifo.out" 2>&1 || true
grep -q "Due Soon" "$work/fifo.out" || fail "a named pipe as the autostart entry held the staying reminder up"
rm "$entry"
echo "calendar to a file and standard output, left alone unchanged, links written through, exit statuses, the"
echo "calendar file of the autostart entry followed"
