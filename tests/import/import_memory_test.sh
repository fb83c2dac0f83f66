#!/usr/bin/env bash
# The real import with too little memory for its input (a limit on its address space, as `ulimit -v` sets): it ends
# with "out of memory" and status 1 wherever the memory runs out, and the data file keeps its bytes. Run on the
# Release build: the sanitizers' shadow memory does not fit under such a limit.
# Usage: import_memory_test.sh ALMANOOK_IMPORT
set -euo pipefail
import=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

app=$work/app
mkdir "$app"
cp "$import" "$app/almanook_import"
printf '"%-30s",1,2,0,"%-25s",-1,#TRUE#\r\n' 'Ann' 'Birthday' >"$app/reminder_data.rem"
chmod 444 "$app/reminder_data.rem"
cp -p "$app/reminder_data.rem" "$work/data.copy"
# Some 60 MB of cards: within the 64 MiB an input may have, and far more memory than that to plan.
python3 -c '
import sys
card = b"BEGIN:VCARD\r\nFN:Person %d\r\nBDAY:1990-01-02\r\nEND:VCARD\r\n"
with open(sys.argv[1], "wb") as out:
    n = size = 0
    while size < 60 * 1024 * 1024:
        line = card % n
        out.write(line)
        size += len(line)
        n += 1
' "$work/cards.vcf"

# The limits fall at different steps of the reading and the plan.
for limit in 120000 250000 400000 600000; do
    got=0
    (ulimit -v "$limit" && exec "$app/almanook_import" --yes "$work/cards.vcf") >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = 1 ] || fail "under $limit KiB: status $got, not 1; stderr: $(tail -c 300 "$work/err")"
    [ "$(cat "$work/err")" = "almanook_import: out of memory" ] || fail "under $limit KiB: $(tail -c 300 "$work/err")"
    cmp -s "$app/reminder_data.rem" "$work/data.copy" || fail "under $limit KiB: the data file changed"
    [ ! -e "$app/reminder_data.bak" ] || fail "under $limit KiB: a back up was written"
done
echo "PASSED"
