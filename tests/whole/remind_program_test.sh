#!/usr/bin/env bash
# The real reminder copied beside a sample data file, as it is installed: what it prints for a given date,
# compared line for line under a fixed locale; the folder exactly as it was afterwards (the data file's bytes,
# time and permission bits, and no file added); a bad option or value refused with status 2 and a message on
# standard error; a data file that cannot be opened refused with status 1 and the reason. No display and no
# session bus: nothing reaches the user's own desktop.
# Usage: remind_program_test.sh ALMANOOK_REMIND HELP_HTML
set -euo pipefail
remind=$1 help=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -m 700 "$XDG_RUNTIME_DIR"
app=$work/app
mkdir "$app"
cp "$remind" "$app/almanook_remind"
data=$app/reminder_data.rem

# One record a line as the editor writes it (name and event blank-padded to 30 and 25, CR LF), in file order.
record() { # name month day year event every_year two_weeks
    printf '"%-30s",%s,%s,%s,"%-25s",%s,%s\r\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7"
}
{
    record 'Anna Smith' 1 2 2000 'Birthday' -1 '#FALSE#'
    record 'Gus Brown' 12 28 1980 'Anniversary' -1 '#FALSE#'
    record 'Town fair' 12 29 0 'Bake sale' 0 '#FALSE#'
    record 'Dan' 1 12 0 'Birthday' -1 '#TRUE#'           # 15 days ahead: beyond two weeks
    record 'Cara' 1 10 1990 'Wedding' -1 '#TRUE#'
    record 'Old fair' 1 2 2026 'Fair' 0 '#FALSE#'        # one time, passed: not due again this year; from next year it is reminded, marked
    record 'Next fair' 1 2 2027 'Fair' 0 '#FALSE#'       # one time, next year's date: due
    record 'April' 4 31 0 'Birthday' -1 '#TRUE#'         # a date in no year
    printf '"Jos\xe9",12,30,0,"Caf\xe9",-1,#FALSE#\r\n' # Windows-1252, written by another program
    printf '"Cut short",1,1,'                          # the file ends inside a record
} >"$data"
chmod 444 "$data"
touch -d '2020-01-02 03:04:05.123456789' "$data"
cp -p "$data" "$work/data.copy"
state() { (cd "$app" && ls -A --full-time && stat -c '%n %a %s %y' ./*); }
before=$(state)

# `expect NAME STATUS ARGS... <<< EXPECTED_STDOUT`: runs the reminder under a fixed locale and compares.
expect() {
    local name=$1 status=$2
    shift 2
    local expected got_status=0
    expected=$(cat)
    LC_ALL=C.UTF-8 "$app/almanook_remind" "$@" >"$work/out" 2>"$work/err" || got_status=$?
    [ "$got_status" = "$status" ] || fail "$name: status $got_status, not $status; stderr: $(cat "$work/err")"
    if ! diff <(printf '%s\n' "$expected" | sed '/^$/d') "$work/out" >"$work/diff"; then
        fail "$name: the output differs (< expected, > printed):
$(cat "$work/diff")"
    fi
    [ "$(state)" = "$before" ] || fail "$name: the folder changed: $(diff <(printf '%s\n' "$before") <(state))"
    cmp -s "$data" "$work/data.copy" || fail "$name: the data file's bytes changed"
}

attention="reminder_data.rem needs the editor's attention: it could not be read to its end, and only the records before that point are reminded of."
impossible="1 record has a date that exists in no year and is left out."
mark=" - one time only: delete it in the editor once it has passed"

expect "the last days of December" 0 --date 2026-12-28 --no-notify <<EOF
Today, Monday 28 December 2026: Gus Brown - Anniversary (46)
Tomorrow, Tuesday 29 December 2026: Town fair - Bake sale$mark
in 2 days, Wednesday 30 December 2026: José - Café
in 5 days, Saturday 2 January 2027: Anna Smith - Birthday (27)
in 5 days, Saturday 2 January 2027: Next fair - Fair
in 13 days, Sunday 10 January 2027: Cara - Wedding (37)
$impossible
$attention
EOF
# --date prints only: with it alone the output is the same.
expect "--date alone" 0 --date 2026-12-28 <<EOF
$(cat "$work/out")
EOF
expect "--days 0" 0 --date 2026-12-28 --days 0 <<EOF
Today, Monday 28 December 2026: Gus Brown - Anniversary (46)
$impossible
$attention
EOF
expect "--days 15 takes Dan whatever his lead" 0 --date 2026-12-28 --days 15 <<EOF
Today, Monday 28 December 2026: Gus Brown - Anniversary (46)
Tomorrow, Tuesday 29 December 2026: Town fair - Bake sale$mark
in 2 days, Wednesday 30 December 2026: José - Café
in 5 days, Saturday 2 January 2027: Anna Smith - Birthday (27)
in 5 days, Saturday 2 January 2027: Next fair - Fair
in 13 days, Sunday 10 January 2027: Cara - Wedding (37)
in 15 days, Tuesday 12 January 2027: Dan - Birthday
$impossible
$attention
EOF

# The lines are English whatever the user's locale, their dates too, with the year in four digits.
for locale in C en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8; do
    LC_ALL=$locale "$app/almanook_remind" --date 2026-12-28 --days 0 >"$work/out" 2>/dev/null
    [ "$(head -n 1 "$work/out")" = "Today, Monday 28 December 2026: Gus Brown - Anniversary (46)" ] ||
        fail "the locale $locale gives: $(head -n 1 "$work/out")"
done

# The help's example of a reminder's line is the program's own: Anna Smith's 27th birthday, three days ahead.
example=$(sed -n 's|^<pre>\(in 3 days, .*\)</pre>$|\1|p' "$help")
[ -n "$example" ] || fail "the help shows no example line"
mkdir "$work/example"
cp "$remind" "$work/example/almanook_remind"
record 'Anna Smith' 12 16 1999 'Birthday' -1 '#FALSE#' >"$work/example/reminder_data.rem"
[ "$(LC_ALL=C.UTF-8 "$work/example/almanook_remind" --date 2026-12-13 --no-notify)" = "$example" ] ||
    fail "the help's example is not what the reminder prints: $example"

for bad in "--days 400" "--days -1" "--days x" "--date 2026-13-01" "--date 2026-02-30" "--date yesterday" "--bogus" \
    "--days"; do
    # shellcheck disable=SC2086 # each case is split into its words on purpose
    expect "$bad" 2 $bad </dev/null
    [ -s "$work/err" ] || fail "$bad: nothing on standard error"
done

# Output that cannot be written (a full device, a pipe whose reader has gone) is no reminder shown: status 1 and
# the reason on standard error.
for sink in full pipe; do
    got=0
    if [ "$sink" = full ]; then
        LC_ALL=C.UTF-8 "$app/almanook_remind" --date 2026-12-28 >/dev/full 2>"$work/err" || got=$?
        reason="No space left on device"
    else
        # The reader ends before the reminder writes.
        got=$(LC_ALL=C.UTF-8 bash -c '{ sleep 0.5; exec "$0" --date 2026-12-28 2>"$1"; } | true; echo "${PIPESTATUS[0]}"' \
            "$app/almanook_remind" "$work/err")
        reason="Broken pipe"
    fi
    [ "$got" = 1 ] || fail "output to a $sink: status $got, not 1"
    [ "$(cat "$work/err")" = "almanook_remind: standard output could not be written: $reason" ] ||
        fail "output to a $sink: standard error has $(cat "$work/err")"
done
[ "$(state)" = "$before" ] || fail "output that cannot be written: the folder changed"

# Nothing due and nothing to note: no output at all.
chmod 644 "$data"
record 'Anna Smith' 1 2 2000 'Birthday' -1 '#FALSE#' >"$data"
chmod 444 "$data"
cp -p "$data" "$work/data.copy"
before=$(state)
expect "nothing due" 0 --date 2026-06-01 </dev/null
[ ! -s "$work/err" ] || fail "nothing due: standard error has $(cat "$work/err")"

# A data file that exists but cannot be read at all (a folder of its name, whoever runs the test): status 1.
rm -f "$data" "$work/data.copy"
mkdir "$data"
before=$(state)
got=0
LC_ALL=C.UTF-8 "$app/almanook_remind" --date 2026-12-28 >"$work/out" 2>"$work/err" || got=$?
[ "$got" = 1 ] || fail "an unreadable data file: status $got, not 1"
if [ ! -s "$work/err" ] || [ -s "$work/out" ]; then
    fail "an unreadable data file: the message is not on standard error alone"
fi
[ "$(state)" = "$before" ] || fail "an unreadable data file: the folder changed"

# A data file that is a link into a folder that cannot be entered: the message gives that reason, not the kind of
# file. The super-user may enter any folder, so the test then runs the reminder as nobody.
rmdir "$data"
locked=$work/locked
mkdir "$locked"
record 'Anna Smith' 1 2 2000 'Birthday' -1 '#FALSE#' >"$locked/data.rem"
ln -s "$locked/data.rem" "$data"
chmod 000 "$locked"
chmod 711 "$work"
chmod 755 "$app" "$app/almanook_remind"
as_user() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
    else
        "$@"
    fi
}
got=0
LC_ALL=C.UTF-8 as_user "$app/almanook_remind" --date 2026-12-28 >"$work/out" 2>"$work/err" || got=$?
chmod 700 "$locked"
[ "$got" = 1 ] || fail "a link into a folder that cannot be entered: status $got, not 1; stderr: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a link into a folder that cannot be entered: standard output has $(cat "$work/out")"
[ "$(cat "$work/err")" = "almanook_remind: Cannot read reminder_data.rem: Permission denied." ] ||
    fail "a link into a folder that cannot be entered: the message is $(cat "$work/err")"
echo "PASSED"
