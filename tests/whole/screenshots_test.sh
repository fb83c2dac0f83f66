#!/usr/bin/env bash
# The README's pictures can be remade: scripts/screenshots.sh makes its five pictures, each a PNG of its window
# alone (about the window's size, not the screen's), with something drawn in it, and leaves nothing behind.
# Usage: screenshots_test.sh SCREENSHOTS_SCRIPT EDITOR HELP_FILE
set -euo pipefail
script=$1 editor=$2 help=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# The script's own temporary folder goes inside ours, to see that it is removed and nothing runs from it.
mkdir "$tmp/scratch" "$tmp/out"
TMPDIR=$tmp/scratch bash "$script" "$editor" "$help" "$tmp/out" || fail "the script failed"
[ -z "$(ls -A "$tmp/scratch")" ] || fail "the script left its temporary folder: $(ls -A "$tmp/scratch")"
! pgrep -f "$tmp/scratch/" >/dev/null || fail "a process started by the script still runs"

# The windows' sizes in pixels at 96 dots an inch; a font or style may move them a little, the screen's
# 1280 x 1024 is far out of range.
failed=0
while read -r file width height; do
    picture=$tmp/out/$file
    if [ ! -s "$picture" ]; then
        echo "missing: $file" >&2; failed=1; continue
    fi
    read -r format w h colours < <(identify -format '%m %w %h %k\n' "$picture" 2>/dev/null | head -n 1) ||
        { echo "unreadable: $file" >&2; failed=1; continue; }
    if [ "$format" != PNG ]; then
        echo "$file: $format, not PNG" >&2; failed=1
    fi
    if ((w * 10 < width * 8 || w * 10 > width * 12 || h * 10 < height * 8 || h * 10 > height * 12)); then
        echo "$file: ${w}x$h, not about ${width}x$height" >&2; failed=1
    fi
    if ((colours < 16)); then
        echo "$file: $colours colours, next to blank" >&2; failed=1
    fi
    echo "$file: $format ${w}x$h, $colours colours"
done <<'TABLE'
main-window.png   545 217
add-window.png    644 389
listing.png       607 390
delete-picker.png 633 377
connect-window.png 760 560
TABLE
((failed == 0)) || fail "the pictures are not what they should be"
[ "$(ls "$tmp/out" | wc -l)" -eq 5 ] || fail "the script wrote other files: $(ls "$tmp/out")"
echo "1 passed, 0 failed"
