#!/usr/bin/env bash
# Installs the Debian packages that are missing: those that building and running the programs need, and with
# --tests those that the tests, the sanitizer build, the benchmarks and the package's checks need besides.
# Usage: scripts/setup.sh [--tests]
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev              # Qt's widgets, printing and D-Bus, with the xcb platform
    libicu-dev                # the import writes names in the letters the data file has
    libcups2-dev              # the print server's answer to a job
    qtkeychain-qt6-dev        # the calendar server's password in the desktop's keyring
)
tests=(
    libgtest-dev libbenchmark-dev
    clang libclang-rt-dev     # the sanitizer and fuzzing build
    clang-format
    xvfb xdotool x11-utils imagemagick libx11-dev time   # whole-program tests under a virtual display
    poppler-utils             # the printed listing's tests read its PDF back (pdftotext)
    fonts-dejavu-core fonts-urw-base35   # the font tests choose DejaVu and Nimbus faces, and rename one
    cups printer-driver-cups-pdf   # the print command's tests run a print server of their own
    desktop-file-utils        # the menu entry's test checks it with desktop-file-validate
    dbus                      # the reminder's tests run a session bus of their own (dbus-daemon)
    dunst                     # a real notification daemon shows the reminder's notification
    valgrind                  # the start-up benchmark counts instructions (bench/startup_instructions.sh)
    locales                   # the font tests make a German locale with localedef when the system lacks it
    dpkg-dev lintian appstream man-db   # the package is built (dpkg-shlibdeps, dpkg-buildflags) and checked
    python3-icalendar python3-dateutil   # the reminder's calendar is read back by a real iCalendar reader
    at-spi2-core python3-pyatspi   # the editor read through the accessibility bus, as a screen reader reads it
    radicale python3-caldav   # a real calendar and address book server, read back as a phone reads it
    gnome-keyring libsecret-1-0 openssl iproute2   # the keyring, a server's own certificate, a network of the tests' own
)
case "${1:-}" in
--tests) packages+=("${tests[@]}") ;;
"") ;;
*)
    echo "usage: scripts/setup.sh [--tests]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi
