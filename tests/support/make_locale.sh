#!/usr/bin/env bash
# Makes a locale of the C library into a folder of the build tree, once: later runs find it there, and a test
# points LOCPATH at the folder. Nothing is made when the system has the locale already, nor when localedef cannot
# make it; the test that wants it then says so and goes on without it.
# Usage: make_locale.sh FOLDER LANGUAGE CHARSET   (make_locale.sh build/tests/locale de_DE UTF-8)
set -euo pipefail
folder=$1 language=$2 charset=$3
name=$language.$charset

# locale -a lists "de_DE.utf8" for "de_DE.UTF-8".
normal=$language.$(tr -d -- - <<<"$charset" | tr '[:upper:]' '[:lower:]')
if locale -a 2>/dev/null | grep -qxiF -e "$name" -e "$normal"; then
    echo "The system has $name."
    exit 0
fi
if [ -f "$folder/$name/LC_NUMERIC" ]; then
    echo "$name was made before, in $folder."
    exit 0
fi

# Made beside its place and moved there whole, so an interrupted run leaves no half locale to be found later.
mkdir -p "$folder"
scratch=$(mktemp -d "$folder/.making.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if ! localedef -i "$language" -f "$charset" "$scratch/$name"; then
    echo "localedef could not make $name: the tests go on without it."
    exit 0
fi
rm -rf "${folder:?}/$name"
mv "$scratch/$name" "$folder/$name"
echo "Made $name in $folder."
