#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The reminder that starts at login: the autostart entry almanook-remind.desktop, the user's own in
// ${XDG_CONFIG_HOME:-~/.config}/autostart/ when there is one, else the system's (${XDG_CONFIG_DIRS:-/etc/xdg}), as
// the desktop picks it. It is turned off by Hidden=true in the user's entry (or GNOME's
// X-GNOME-Autostart-enabled=false) and on without; its options are the arguments of its command. Changes are made
// in the user's entry only, made from the system's when there is none, every other line kept.
namespace LoginReminder {

const QString EntryName = QStringLiteral("almanook-remind.desktop");

QString userEntryPath();
// The system's entry the desktop would start; empty when there is none.
QString systemEntryPath();

struct Entry
{
    QString path; // the entry read; empty when there is none
    bool user = false; // the user's own
    bool on = false; // it starts the reminder at login
    QString program; // the command's program
    QStringList arguments; // after the program, --stay among them
    QString error; // the entry could not be read; then it counts as none
};
Entry read();
// The entry of the file `path`, as the desktop reads it.
Entry readEntry(const QString &path);

// Writes the user's entry so that it is `on` and its command is `program` with `arguments`; empty, or the message
// naming the entry and the reason. A link there is written through, as the install script does; a link to something
// that is not a file is the user's, and refused.
QString write(bool on, const QString &program, const QStringList &arguments);

// The options of a command: the calendar file kept (`--ics FILE`), the calendar server published to (`--caldav`).
std::optional<QString> icsFile(const QStringList &arguments);
QStringList withIcsFile(QStringList arguments, const std::optional<QString> &file);
bool publishes(const QStringList &arguments);
QStringList withPublishing(QStringList arguments, bool publish);

// An Exec key's value split into its arguments, its quoting and escapes undone; nothing when it is not well formed.
std::optional<QStringList> splitExec(const QString &value);
// Arguments written as an Exec key's value, quoted where the key reserves a character.
QString joinExec(const QStringList &arguments);

} // namespace LoginReminder
