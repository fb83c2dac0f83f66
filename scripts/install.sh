#!/usr/bin/env bash
# Installs the built programs into the user's own program folder, with their menu entries and icons, in the XDG
# folders of the environment, and links them into ~/.local/bin, where a user's own programs are found by name.
# ./run.sh calls it, and so does the desktop entry's test.
# Usage: scripts/install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install.sh BUILD_DIR}

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
# The menu, the icon theme and the editor itself look the folder up by its absolute path.
case "$data_home" in /*) ;; *) data_home=$PWD/$data_home ;; esac
dest=$data_home/almanook
applications=$data_home/applications
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
case "$config_home" in /*) ;; *) config_home=$PWD/$config_home ;; esac
autostart=$config_home/autostart
icons=$data_home/icons/hicolor
# The user's own programs, which Debian's ~/.profile puts on PATH once the folder exists.
bin=$HOME/.local/bin
case "$bin" in /*) ;; *) bin=$PWD/$bin ;; esac

# The program files; the records beside them are the user's and stay untouched.
programs=(almanook_editor almanook_remind almanook_import almanook_connect)
files=("${programs[@]}" almanook_help.html)
# Icon name = .desktop file's name, one entry and one set of icons a program.
icon_sizes=(16 32 48 64 128 256)

case "$dest" in *[[:cntrl:]]*)
    echo "install.sh: the program folder's name holds a control character: $dest" >&2
    exit 1
    ;;
esac
# The entries' Exec key would need %% for it, which desktop launchers refuse in a program's path.
case "$dest" in *%*)
    echo "install.sh: the program folder's name holds a percent sign, which a desktop entry cannot start: $dest" >&2
    echo "install.sh: set XDG_DATA_HOME to a folder without one." >&2
    exit 1
    ;;
esac

# Written beside, then renamed: a running program keeps its old file until it ends, and a file that is there is
# always whole. The new file gets a name nobody can foresee, made by mktemp (which never opens a link), so that a
# link planted under a fixed name cannot send the write elsewhere. A file replaced keeps its mode; `mode` is for a
# new one.
replace_file() { # target mode: the new file's contents come from standard input
    local folder=${1%/*} new mode=$2
    mkdir -p "$folder"
    [ -f "$1" ] && mode=$(stat -c %a -- "$1")
    new=$(mktemp "$folder/.${1##*/}.XXXXXXXXXX")
    if ! { cat >"$new" && chmod "$mode" "$new" && mv -fT "$new" "$1"; }; then
        rm -f "$new"
        return 1
    fi
}

install_file() { # source target [mode]
    replace_file "$2" "${3:-644}" <"$1"
}

# A value of a desktop entry's string key: a backslash written twice.
entry_string() {
    printf '%s' "${1//\\/\\\\}"
}

# One argument of an Exec key: quoted when it holds a character the key reserves, with ", `, $ and \ escaped
# inside the quotes, then written as a string value. (A % is refused above.)
exec_argument() {
    local arg=$1
    if [[ "$arg" == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]* ]]; then
        arg=${arg//\\/\\\\}
        arg=${arg//\"/\\\"}
        arg=${arg//\`/\\\`}
        arg=${arg//\$/\\\$}
        arg="\"$arg\""
    fi
    entry_string "$arg"
}

write_entry() { # file-name program name comment categories [generic-name mime-types]
    local program=$dest/$2 files=
    # A program that opens files takes them as the launcher's %F.
    [ -z "${7:-}" ] || files=" %F"
    {
        echo "[Desktop Entry]"
        echo "Type=Application"
        echo "Name=$3"
        [ -z "${6:-}" ] || echo "GenericName=$6"
        echo "Comment=$4"
        echo "Icon=almanook-editor"
        echo "Exec=$(exec_argument "$program")$files"
        echo "TryExec=$(entry_string "$program")"
        echo "Path=$(entry_string "$dest")"
        echo "Terminal=false"
        echo "Categories=$5"
        [ -z "${7:-}" ] || echo "MimeType=$7"
        # The windows' class is the program's name: docks match them to this entry by it.
        echo "StartupWMClass=$2"
    } | replace_file "$applications/$1" 644
}

# The arguments a user added to the reminder's command in the entry `file` (a calendar file to keep, say): whatever
# follows the program and its --stay, as the Exec key has them, written again as a string value. Nothing when the
# command is not the reminder's.
added_arguments() { # file
    local exec first= rest quoted='^"([^"\\]|\\.)*"' plain='^[^[:space:]]+'
    # The key's value as a string: its escapes of the string type undone, so that the command's own quoting shows.
    exec=$(awk '
        function unescaped(value,   out, i, c) {
            out = ""
            for (i = 1; i <= length(value); ++i) {
                c = substr(value, i, 1)
                if (c == "\\" && i < length(value)) {
                    c = substr(value, ++i, 1)
                    if (c == "s") c = " "; else if (c == "t") c = "\t"; else if (c == "n") c = "\n"; else if (c == "r") c = "\r"
                }
                out = out c
            }
            return out
        }
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && /^Exec[ \t]*=/ {
            value = $0; sub(/^[^=]*=[ \t]*/, "", value); sub(/[ \t\r]+$/, "", value); print unescaped(value); exit
        }' "$1")
    # The program: a quoted argument (with its escapes) or a plain one.
    if [[ "$exec" =~ $quoted ]] || [[ "$exec" =~ $plain ]]; then
        first=${BASH_REMATCH[0]}
    fi
    rest=${exec:${#first}}
    first=${first%\"}
    if [ -z "$first" ] || [[ "$first" != */almanook_remind && "$first" != almanook_remind ]]; then
        [ -z "$exec" ] || echo "install.sh: the autostart entry's command does not start the reminder, and is written anew: $exec" >&2
        return 0
    fi
    if [[ "$rest" == " --stay" || "$rest" == " --stay "* ]]; then
        rest=${rest# --stay}
    fi
    entry_string "$rest"
}

# The staying reminder, started at login. A user who turned it off (Hidden=true, or the switch GNOME's settings
# write; the format allows blanks around "=") keeps it off through a new install, and arguments the user added to
# its command stay. A link there (into a synchronised folder, say) is written through: the file it leads to is
# replaced and the link stays.
write_autostart() {
    local file=$autostart/almanook-remind.desktop off=() added=
    if [ -L "$file" ]; then
        file=$(readlink -f -- "$file") || {
            echo "install.sh: the autostart entry is a link that leads nowhere: $autostart/almanook-remind.desktop" >&2
            return 1
        }
        # A link to something other than a file (/dev/null, as some users turn an entry off) is theirs: writing
        # through it would replace that thing.
        if [ -e "$file" ] && [ ! -f "$file" ]; then
            echo "install.sh: the autostart entry leads to $file, which is not a file, and is left as it is" >&2
            return 0
        fi
    fi
    if [ -f "$file" ]; then
        mapfile -t off < <(awk '
            /^\[/ { group = $0; next }
            group == "[Desktop Entry]" && /^(Hidden|X-GNOME-Autostart-enabled)[ \t]*=/ {
                key = $0; sub(/[ \t]*=.*/, "", key)
                value = $0; sub(/^[^=]*=[ \t]*/, "", value); sub(/[ \t\r]+$/, "", value)
                if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
                    print key "=" value
            }' "$file")
        added=$(added_arguments "$file")
    fi
    {
        echo "[Desktop Entry]"
        echo "Type=Application"
        echo "Name=Almanook Reminder"
        echo "Comment=Reminds of the birthdays and events in Almanook's records, at login and each new day"
        echo "Icon=almanook-editor"
        echo "Exec=$(exec_argument "$dest/almanook_remind") --stay$added"
        echo "TryExec=$(entry_string "$dest/almanook_remind")"
        echo "Terminal=false"
        for line in "${off[@]}"; do echo "$line"; done
    } | replace_file "$file" 644
}

# Each program by its name: a link in ~/.local/bin to the installed program. A file there that is not such a link is
# the user's own, and stays.
link_programs() {
    local program link
    mkdir -p "$bin"
    for program in "${programs[@]}"; do
        link=$bin/$program
        if [ -e "$link" ] && [ ! -L "$link" ]; then
            echo "install.sh: $link is a file of your own, and is left as it is; $program is in $dest" >&2
            continue
        fi
        ln -sfn -- "$dest/$program" "$link"
    done
    case ":$PATH:" in
    *":$bin:"*) ;;
    *)
        echo "$bin is not on your PATH: Debian's own ~/.profile adds it at login once it exists; otherwise, and for"
        echo "this shell, run (and add to your shell's profile): export PATH=\"$bin:\$PATH\""
        ;;
    esac
}

install_icons() { # icon-name
    local size
    for size in "${icon_sizes[@]}"; do
        install_file "$build/icons/hicolor/${size}x$size/apps/$1.png" "$icons/${size}x$size/apps/$1.png"
    done
    # The theme's folder changed: icon caches look at its time.
    touch "$icons"
}

for file in "${files[@]}"; do
    mode=644
    [ -x "$build/$file" ] && mode=755
    install_file "$build/$file" "$dest/$file" "$mode"
done

write_entry almanook-editor.desktop almanook_editor "Almanook Editor" \
    "Add, edit, delete and list birthdays and special events" "Office;Calendar;"
write_entry almanook-connect.desktop almanook_connect "Almanook Connect" \
    "Import contacts, keep a calendar file, publish to your calendar server and switch the login reminder" \
    "Office;Calendar;" "Birthday reminders, calendars and contacts" "text/vcard;text/x-vcard;"
# File managers offer "Open with" by the menu's cache of types, made anew when the tool is there.
if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$applications" || echo "install.sh: the menu's cache of file types was not made" >&2
fi
install_icons almanook-editor
write_autostart
link_programs
