#!/usr/bin/env bash
# The packages ./run.sh installs (scripts/setup.sh without --tests) are the ones the README's set-up names, and
# none of them is one only the tests need.
# Usage: setup_list_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
list() { # array-name: its words in scripts/setup.sh, comments left out, sorted
    awk -v name="$1" '$0 ~ "^" name "=\\(" { inside = 1; next } inside && /^\)/ { exit }
        inside { sub(/#.*/, ""); print }' "$source_dir/scripts/setup.sh" | tr -s ' \t' '\n' | sed '/^$/d' | sort
}
run=$(list packages)
tests=$(list tests)
[ -n "$run" ] && [ -n "$tests" ] || fail "the lists of scripts/setup.sh were not found"
# The packages the README's sentence names, from "./run.sh installs what building ..." to "It builds".
readme=$(perl -0777 -ne 'print $1 if /`\.\/run\.sh` installs what building and running the programs needs and is missing \(.*?\):(.*?)It builds/s' \
    "$source_dir/README.md" | grep -o '`[a-z0-9.+-]*`' | tr -d '`' | sort)
[ "$readme" = "$run" ] || fail "the README names $(echo $readme), scripts/setup.sh installs $(echo $run)"
for package in $run; do
    grep -qx "$package" <<<"$tests" && fail "$package is in both lists"
done
for package in libgtest-dev libbenchmark-dev clang valgrind cups lintian dunst at-spi2-core; do
    grep -qx "$package" <<<"$run" && fail "./run.sh would install $package, which only the tests need"
done
echo "./run.sh installs $(echo $run | wc -w) packages, as the README says"
