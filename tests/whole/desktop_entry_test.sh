#!/usr/bin/env bash
# The menu entry and the icons as the install script puts them into the XDG folders: the entry passes
# desktop-file-validate, the six icons have their sizes and the largest is drawn for its size, and the entry's
# command, run as a desktop runs it, starts the installed editor in its program folder on a virtual display.
# Once into a plain folder and once into one whose name needs the entry's quoting and escapes.
# Usage: desktop_entry_test.sh INSTALL_SCRIPT BUILD_DIR
set -euo pipefail
install=$1 build=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "FAILED: line $LINENO: $BASH_COMMAND exited with $?" >&2' ERR
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$source_dir/scripts/virtual_display.sh"
start_virtual_display || fail "no virtual display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A string value of the entry, its escapes undone.
unescape() {
    local value=$1 out="" c i
    for ((i = 0; i < ${#value}; i++)); do
        c=${value:i:1}
        if [ "$c" = "\\" ]; then
            i=$((i + 1))
            case ${value:i:1} in
                s) c=' ' ;;
                n) c=$'\n' ;;
                t) c=$'\t' ;;
                r) c=$'\r' ;;
                "\\") c="\\" ;;
                *) fail "unknown escape in: $value" ;;
            esac
        fi
        out+=$c
    done
    printf '%s' "$out"
}

# The Exec value's arguments into argv, read as a launcher reads them: the string's escapes, then the quoting
# (inside quotes a backslash escapes ", `, $ and \), then %% for a percent sign. The entry has no field codes.
split_exec() {
    local line arg="" have=0 quoted=0 c i
    line=$(unescape "$1")
    argv=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if ((quoted)); then
            if [ "$c" = "\\" ]; then
                i=$((i + 1))
                c=${line:i:1}
                [[ "$c" == [\"\`\$\\] ]] || fail "a backslash before \"$c\" in a quoted argument: $1"
            elif [ "$c" = '"' ]; then
                quoted=0
                continue
            fi
        elif [ "$c" = '"' ]; then
            quoted=1 have=1
            continue
        elif [ "$c" = ' ' ]; then
            ((have)) && argv+=("$arg")
            arg="" have=0
            continue
        elif [[ "$c" == [[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`] ]]; then
            fail "\"$c\" outside quotes in: $1"
        fi
        arg+=$c have=1
    done
    ((!quoted)) || fail "unclosed quote in: $1"
    ((have)) && argv+=("$arg")
    for i in "${!argv[@]}"; do
        [[ "${argv[i]//%%/}" != *%* ]] || fail "a field code in: $1"
        argv[i]=${argv[i]//%%/%}
    done
}

key_of() { # file key: the key's value in the entry's main group
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"
}

check_install() { # data-home
    local data=$1 entry dest pid icon size
    export XDG_DATA_HOME=$data XDG_CONFIG_HOME=$work/config HOME=$work/home
    bash "$install" "$build"
    dest=$data/almanook
    # Each program by its name from ~/.local/bin, as the help, the README and the manual pages show them.
    for program in almanook_editor almanook_remind almanook_import; do
        [ "$(readlink "$HOME/.local/bin/$program")" = "$dest/$program" ] || fail "~/.local/bin/$program is no link to $dest"
    done
    mkdir -p "$work/examples"
    printf 'BEGIN:VCARD\r\nFN:Cy Dune\r\nBDAY:1970-05-01\r\nEND:VCARD\r\n' >"$work/examples/contacts.vcf"
    (cd "$work/examples" && PATH="$HOME/.local/bin:$PATH" DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
        bash "$source_dir/tests/support/doc_examples.sh" "$dest/almanook_help.html" "$source_dir/README.md" \
        "$source_dir"/packaging/man/*.1) || fail "a command of the documentation is not found"
    rm -rf "$work/examples" 
    entry=$data/applications/almanook-editor.desktop
    [ -f "$entry" ] || fail "no entry in $data/applications"

    local report
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
    [ "$(key_of "$entry" Type)" = Application ] || fail "Type is not Application"
    [ "$(key_of "$entry" Name)" = "Almanook Editor" ] || fail "Name: $(key_of "$entry" Name)"
    [ -n "$(key_of "$entry" Comment)" ] || fail "no Comment"
    [ "$(key_of "$entry" Terminal)" = false ] || fail "Terminal is not false"
    [[ ";$(key_of "$entry" Categories)" == *";Office;"* ]] || fail "not in Office"
    [[ ";$(key_of "$entry" Categories)" == *";Calendar;"* ]] || fail "not in Calendar"
    [ "$(key_of "$entry" Icon)" = almanook-editor ] || fail "Icon: $(key_of "$entry" Icon)"

    for size in 16 32 48 64 128 256; do
        icon=$data/icons/hicolor/${size}x$size/apps/almanook-editor.png
        [ -f "$icon" ] || fail "no ${size}-pixel icon"
        [ "$(identify -format '%m %w %h' "$icon")" = "PNG $size $size" ] ||
            fail "the ${size}-pixel icon is $(identify -format '%m %w %h' "$icon")"
    done
    # Drawn for its size, the largest icon has narrow edges: few of its visible pixels are partly transparent.
    # The small one scaled up has edges eight times as wide, blurred or in blocks.
    local large=$data/icons/hicolor/256x256/apps/almanook-editor.png
    local small=$data/icons/hicolor/32x32/apps/almanook-editor.png
    local drawn smooth blocks
    drawn=$(edge_share "$large")
    convert "$small" -filter Triangle -resize 256x256 "$work/smooth.png"
    convert "$small" -sample 256x256 "$work/blocks.png"
    smooth=$(edge_share "$work/smooth.png")
    blocks=$(edge_share "$work/blocks.png")
    echo "edge share of the 256-pixel icon: drawn $drawn, the 32 scaled up smoothly $smooth, in blocks $blocks"
    awk -v d="$drawn" -v s="$smooth" -v b="$blocks" 'BEGIN { exit !(d * 3 < s && d * 3 < b) }' ||
        fail "the 256-pixel icon looks scaled up from a small one"

    # Started as a desktop starts the entry: its command, split by the entry's rules, in its folder.
    local exec_value path
    exec_value=$(key_of "$entry" Exec)
    path=$(unescape "$(key_of "$entry" Path)")
    split_exec "$exec_value"
    [ "${#argv[@]}" -eq 1 ] || fail "Exec is not the program alone: $exec_value"
    [ "${argv[0]}" = "$dest/almanook_editor" ] || fail "Exec names ${argv[0]}, not the installed editor"
    [ "$path" = "$dest" ] || fail "Path is $path, not the program folder"
    (cd "$path" && exec "${argv[@]}") &
    pid=$!
    pids+=("$pid")
    wait_for 8 visible_of "$pid" || fail "the entry's command showed no window"
    [ "$(readlink "/proc/$pid/exe")" = "$(realpath "$dest/almanook_editor")" ] ||
        fail "the entry started $(readlink "/proc/$pid/exe")"
    [ "$(head -n 1 "$dest/.almanook_editor.lock")" = "$pid" ] || fail "the editor holds no lock in its folder"
    # Docks match the windows to the entry by their class.
    local window
    window=$(visible_of "$pid" | head -n 1)
    [[ "$(xprop -id "$window" WM_CLASS)" == *"\"$(key_of "$entry" StartupWMClass)\""* ]] ||
        fail "the window's class, $(xprop -id "$window" WM_CLASS), is not the entry's StartupWMClass"
    # Installing again while it runs replaces its file beside it.
    bash "$install" "$build" || fail "a second install over the running editor failed"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "installed into $data: entry valid, icons there, the entry's command starts the installed editor"
}

visible_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }
wait_for() { # seconds, command...
    local limit=$1
    shift
    for _ in $(seq $((limit * 20))); do
        [ -n "$("$@")" ] && return 0
        sleep 0.05
    done
    return 1
}
# The partly transparent pixels of a picture, against the area its shapes cover.
edge_share() {
    convert "$1" -alpha extract -format '%[fx:mean]\n' -write info: \
        -fx '(u > 0.02 && u < 0.98) ? 1 : 0' -format '%[fx:mean]\n' info: |
        awk 'NR == 1 { visible = $1 } NR == 2 { printf "%.3f", ($1 / visible) }'
}

check_install "$work/data"
check_install "$work/my data's \$ \"odd\\ 100"

# A percent sign cannot stand in a program's path in an entry that launchers accept: refused, nothing written.
refused="$work/100% data"
if XDG_DATA_HOME=$refused bash "$install" "$build" 2>"$work/refused.err"; then
    fail "a program folder with a percent sign was installed into"
fi
grep -q "percent sign" "$work/refused.err" || fail "the refusal said: $(cat "$work/refused.err")"
[ ! -e "$refused" ] || fail "the refused install wrote into $refused"
echo "a program folder with a percent sign is refused"
