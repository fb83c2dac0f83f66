#!/usr/bin/env bash
# Runs every command the user's documentation shows for the reminder and the import, by the bare name it gives, as
# a user types it: the lines of the help's <pre> blocks, of the README's code, and of the manual pages' EXAMPLES,
# that start with one of their names. A command whose program is not found fails; what the program then does is for the other
# tests (a command that stays is stopped after a few seconds). Runs in the current folder, with the caller's PATH
# and HOME, its standard input empty; the help and the README must show at least one command.
# Usage: doc_examples.sh HELP_HTML README MANPAGE... (a manual page plain or gzipped)
set -euo pipefail
help=$1 readme=$2
shift 2
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

program='^almanook_(remind|import)( |$)'
examples() { # kind file: the lines that start with a program's name
    examples_all "$1" "$2" | grep -E "$program" || true
}

examples_all() { # kind file: every line of the examples
    case $1 in
    help) # <pre> blocks, the HTML's entities undone
        awk '/<pre>/ { inside = 1 } inside { print } /<\/pre>/ { inside = 0 }' "$2" |
            sed -e 's/<[^>]*>//g' -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g' ;;
    readme) # fenced blocks and code spans
        awk '/^```/ { inside = !inside; next } inside { print }' "$2"
        grep -o '`[^`]*`' "$2" | tr -d '`' ;;
    man) # between .EX and .EE, roff's escapes of the minus undone
        { if [[ "$2" == *.gz ]]; then zcat -- "$2"; else cat -- "$2"; fi; } |
            awk '/^\.EX/ { inside = 1; next } /^\.EE/ { inside = 0 } inside { print }' | sed 's/\\-/-/g' ;;
    esac | sed 's/^[[:space:]]*//'
}

# A command given by a program's path rather than its name (a per-user path that is not every user's), and a home
# path of one user given as an example, are faults of their own.
paths_given() { # kind file
    local found
    found=$(examples_all "$1" "$2" | grep -E '^[^ ]*/almanook_(remind|import)( |$)' || true)
    [ -z "$found" ] || fail "$2 gives a program by its path: $found"
    found=$(grep -E '/home/[a-z]' "$2" 2>/dev/null || { [[ "$2" == *.gz ]] && zcat -- "$2" | grep -E '/home/[a-z]'; } || true)
    [ -z "$found" ] || fail "$2 gives one user's home as an example: $found"
}

# The examples that set up a calendar server name servers of the documentation's own (example.org): run without a
# network of their own where the system allows it, so that nothing of a test leaves this machine.
isolated=()
if unshare --user --map-root-user --net true 2>/dev/null; then
    isolated=(unshare --user --map-root-user --net)
fi

ran=0
run_all() { # kind file [required]
    local count=0 line status
    while IFS= read -r line; do
        count=$((count + 1))
        status=0
        timeout 5 "${isolated[@]}" bash -c "$line" </dev/null >/dev/null 2>"$work_err" || status=$?
        if [ "$status" = 127 ] || grep -q "command not found" "$work_err"; then
            fail "$2: \"$line\" is not found: $(cat "$work_err")"
        fi
        echo "ran ($status): $line"
    done < <(examples "$1" "$2" | sort -u)
    [ "$count" -gt 0 ] || [ -z "${3:-}" ] || fail "$2 shows no command of the programs"
    ran=$((ran + count))
}

work_err=$(mktemp)
trap 'rm -f "$work_err"' EXIT
paths_given help "$help"
paths_given readme "$readme"
run_all help "$help" required
run_all readme "$readme" required
for page in "$@"; do
    paths_given man "$page"
    run_all man "$page"
done
echo "the documentation's $ran commands all run by their names"
