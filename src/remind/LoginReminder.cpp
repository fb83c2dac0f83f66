/*
 * Reads and writes the autostart entry that starts the reminder at login, and turns an Exec value
 * into its arguments and back. read takes the user's entry when a file or link is at its path,
 * else the first system entry, and readEntry looks only inside the [Desktop Entry] group for the
 * switches that turn it off and for the command. write rebuilds the user's entry from the user's
 * file, the system's entry or a default, drops the switches and the command, and adds them back at
 * the end of the group before saving the file whole. joinExec writes the quoting and escapes that
 * splitExec reads back, and the ics and caldav helpers edit the argument list in between.
 */
#include "remind/LoginReminder.h"

#include "duerule/RemindLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Compared with the whole trimmed line, case and all: a header written any other way starts some
// other group.
const QString Group = QStringLiteral("[Desktop Entry]");
// An autostart entry is a few lines; a bigger file is not read.
constexpr qint64 LargestEntry = 64 * 1024;

// An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
QString configHome()
{
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(home) ? home : QDir::homePath() + QStringLiteral("/.config");
}

// A line's key and value, blanks around "=" allowed; nothing for a comment, a group or a line without "=".
std::optional<std::pair<QString, QString>> keyValue(const QString &line)
{
    // The line comes in trimmed, so an indented comment or group header is caught here too.
    if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // -1 when there is no "=", 0 for a line like "=x" that has no key: neither one is a key.
    if (equals <= 0)
        return std::nullopt;
    // Only the first "=" splits the line: "Exec=a=b" gives the key Exec and the value a=b.
    return std::pair {line.first(equals).trimmed(), line.mid(equals + 1).trimmed()};
}

bool turnsOff(const QString &key, const QString &value)
{
    // Only these exact values count. Hidden=false or X-GNOME-Autostart-enabled=true turns nothing
    // back on, and neither does "True".
    return (key == QLatin1String("Hidden") && value == QLatin1String("true"))
        || (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"));
}

std::optional<QStringList> linesOf(const QString &path, QString &error)
{
    // Only a plain file is read: a named pipe there would wait for a writer for ever.
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("%1 is not a plain file.").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    // One byte more than the limit is read, so a file just over it is told from one exactly at it
    // without reading the whole file.
    const QByteArray bytes = file.read(LargestEntry + 1);
    if (bytes.size() > LargestEntry) {
        error = QStringLiteral("%1 is too large for an autostart entry").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    // Text mode reads \r\n as \n. The empty piece after a final line end is dropped, so write,
    // which adds one line end, does not grow the file by a blank line each time.
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The characters that make joinExec quote an argument. Only characters below 128 are looked up in
// it.
const char Reserved[] = " \t\n\"'\\><~|&;$*?#()`";

} // namespace

QString LoginReminder::userEntryPath()
{
    // The path is not checked: the entry goes there whether or not it exists yet.
    return configHome() + QStringLiteral("/autostart/") + EntryName;
}

QString LoginReminder::systemEntryPath()
{
    // The folders are searched in the list's order and the first one with the entry wins. An unset
    // or empty XDG_CONFIG_DIRS means /etc/xdg alone.
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = dir + QStringLiteral("/autostart/") + EntryName;
        // A relative folder is skipped, and so is an entry that is a folder or anything else that
        // is not a plain file.
        if (QDir::isAbsolutePath(dir) && QFileInfo(path).isFile())
            return path;
    }
    return {};
}

LoginReminder::Entry LoginReminder::read()
{
    const QString user = userEntryPath();
    // A link that leads nowhere is an entry the desktop cannot read: no entry, as for the desktop.
    const bool own = QFileInfo(user).isSymLink() || QFileInfo::exists(user);
    // A dangling link still makes own true, so the system entry is not read. readEntry then fails
    // in linesOf and returns the entry off, with the error set.
    Entry entry = readEntry(own ? user : systemEntryPath());
    entry.user = own;
    return entry;
}

LoginReminder::Entry LoginReminder::readEntry(const QString &path)
{
    // Starts off and with no program. on is set only once the lines are read, so an unreadable
    // entry stays off.
    Entry entry;
    entry.path = path;
    if (entry.path.isEmpty())
        return entry;
    const std::optional<QStringList> lines = linesOf(entry.path, entry.error);
    if (!lines)
        return entry;
    // Lines before any group header are ignored, and so are the lines of any other group.
    bool inGroup = false;
    entry.on = true;
    for (const QString &line : *lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inGroup = trimmed == Group;
            continue;
        }
        const auto pair = keyValue(trimmed);
        if (!inGroup || !pair)
            continue;
        // Once a switch turns the entry off it stays off, whatever later lines say.
        if (turnsOff(pair->first, pair->second))
            entry.on = false;
        if (pair->first == QLatin1String("Exec")) {
            const std::optional<QStringList> command = splitExec(pair->second);
            // A later Exec replaces an earlier one. An Exec that is badly formed or empty leaves
            // the command found so far.
            if (command && !command->isEmpty()) {
                entry.program = command->first();
                entry.arguments = command->mid(1);
            }
        }
    }
    return entry;
}

QString LoginReminder::write(bool on, const QString &program, const QStringList &arguments)
{
    QString target = userEntryPath();
    const QFileInfo info(target);
    // The write goes through the link: the file it leads to is replaced and the link stays.
    if (info.isSymLink()) {
        target = info.canonicalFilePath();
        if (target.isEmpty())
            return QStringLiteral("The autostart entry %1 is a link that leads nowhere.")
                .arg(QDir::toNativeSeparators(info.filePath()));
    }
    // A folder or device at the path is refused, not replaced.
    if (QFileInfo::exists(target) && !QFileInfo(target).isFile())
        return QStringLiteral("The autostart entry %1 is not a file, and is left as it is.")
            .arg(QDir::toNativeSeparators(target));

    QString error;
    std::optional<QStringList> lines;
    // The lines to start from are the user's file, else the system's entry, else a default whose
    // empty Exec line the loop below fills in. TryExec gets the program with its backslashes
    // doubled, as in any string value.
    if (QFileInfo::exists(target))
        lines = linesOf(target, error);
    else if (const QString system = systemEntryPath(); !system.isEmpty())
        lines = linesOf(system, error);
    else
        lines = QStringList {Group,
                             QStringLiteral("Type=Application"),
                             QStringLiteral("Name=Almanook Reminder"),
                             QStringLiteral("Comment=Reminds of the birthdays and events in Almanook's records, at "
                                            "login and each new day"),
                             QStringLiteral("Icon=almanook-editor"),
                             QStringLiteral("Exec="),
                             QStringLiteral("TryExec=")
                                 + QString(program).replace(QLatin1Char('\\'), QStringLiteral("\\\\")),
                             QStringLiteral("Terminal=false")};
    // Reading failed, and error holds linesOf's message.
    if (!lines)
        return error;

    // Every line kept but the command and the switches, which are written anew at the end of the entry's group.
    QStringList written;
    bool inGroup = false, hadGroup = false;
    // The index just after the group's last non-blank line, where added lines go, so they stay
    // ahead of the blank line before a next group. For example, [Desktop Entry], Name=x, a blank
    // line and [Other] give 2, so Hidden=true lands right after Name=x.
    qsizetype groupEnd = -1;
    const QString exec = QStringLiteral("Exec=") + joinExec(QStringList {program} + arguments);
    for (const QString &line : std::as_const(*lines)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inGroup = trimmed == Group;
            hadGroup = hadGroup || inGroup;
            written.append(line);
            if (inGroup)
                groupEnd = written.size();
            continue;
        }
        const auto pair = keyValue(trimmed);
        if (inGroup && pair) {
            // Both switches are dropped wherever they stand in the group; the one needed is added
            // at the end.
            if (pair->first == QLatin1String("Hidden") || pair->first == QLatin1String("X-GNOME-Autostart-enabled"))
                continue;
            if (pair->first == QLatin1String("Exec")) {
                // Each Exec line in the group becomes the new command, in its own place.
                written.append(exec);
                groupEnd = written.size();
                continue;
            }
        }
        written.append(line);
        if (inGroup && !trimmed.isEmpty())
            groupEnd = written.size();
    }
    // When there is no [Desktop Entry] group at all, a header goes first and the added lines
    // follow it, ahead of the lines that were there.
    if (!hadGroup) {
        written.prepend(Group);
        groupEnd = 1;
    }
    QStringList added;
    // Exec is added only when no line was turned into it, as when the group had no Exec key.
    if (!written.contains(exec))
        added.append(exec);
    if (!on)
        added.append(QStringLiteral("Hidden=true"));
    // The lines are inserted in order at the same place, so Exec comes before Hidden=true.
    for (qsizetype k = 0; k < added.size(); ++k)
        written.insert(groupEnd + k, added[k]);

    // mkpath also succeeds when the folder is already there; the autostart folder may not exist
    // yet.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("The folder of %1 cannot be made.").arg(QDir::toNativeSeparators(target));
    // Written whole beside it and renamed: the desktop never reads half an entry.
    QSaveFile file(target);
    // One line end follows each line, the last one included.
    if (!file.open(QIODevice::WriteOnly) || file.write((written.join(QLatin1Char('\n')) + u'\n').toUtf8()) < 0
        || !file.commit()) {
        qCWarning(lcRemind) << "Autostart entry not written:" << target << file.errorString();
        return QStringLiteral("The autostart entry %1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(target), file.errorString());
    }
    return {};
}

std::optional<QString> LoginReminder::icsFile(const QStringList &arguments)
{
    // The first --ics that has a value counts. A --ics as the last argument has none and is passed
    // over.
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        if (arguments[k] == QLatin1String("--ics") && k + 1 < arguments.size())
            return arguments[k + 1];
        // 6 is the length of "--ics=": "--ics=a.ics" gives "a.ics", and a bare "--ics=" gives an
        // empty name.
        if (arguments[k].startsWith(QLatin1String("--ics=")))
            return arguments[k].mid(6);
    }
    return std::nullopt;
}

QStringList LoginReminder::withIcsFile(QStringList arguments, const std::optional<QString> &file)
{
    // Every --ics is removed, with the value after it when there is one, and so is every
    // --ics=FILE. k moves on only when nothing was removed, since the next argument moves down
    // into k.
    for (qsizetype k = 0; k < arguments.size();) {
        if (arguments[k] == QLatin1String("--ics"))
            arguments.remove(k, std::min<qsizetype>(2, arguments.size() - k));
        else if (arguments[k].startsWith(QLatin1String("--ics=")))
            arguments.remove(k);
        else
            ++k;
    }
    // The new file goes at the end as two arguments; nullopt adds none.
    if (file)
        arguments << QStringLiteral("--ics") << *file;
    return arguments;
}

bool LoginReminder::publishes(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--caldav"));
}

QStringList LoginReminder::withPublishing(QStringList arguments, bool publish)
{
    // Removed everywhere, then added at most once, at the end.
    arguments.removeAll(QStringLiteral("--caldav"));
    if (publish)
        arguments.append(QStringLiteral("--caldav"));
    return arguments;
}

std::optional<QStringList> LoginReminder::splitExec(const QString &value)
{
    // The string's own escapes first, then the command's quoting.
    QString text;
    for (qsizetype k = 0; k < value.size(); ++k) {
        QChar c = value[k];
        if (c == QLatin1Char('\\') && k + 1 < value.size()) {
            const QChar next = value[++k];
            c = next == QLatin1Char('s')    ? QChar(u' ')
                : next == QLatin1Char('n')  ? QChar(u'\n')
                : next == QLatin1Char('t')  ? QChar(u'\t')
                : next == QLatin1Char('r')  ? QChar(u'\r')
                : next == QLatin1Char('\\') ? QChar(u'\\')
                                            : (text.append(u'\\'), next);
        }
        text.append(c);
    }
    QStringList arguments;
    QString current;
    bool started = false, quoted = false;
    // Second pass: a blank outside quotes ends an argument, and a quote may open in the middle of
    // one, so a"b c" gives the one argument ab c. started lets "" stand for an empty argument.
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && k + 1 < text.size() && QStringView(u"\"`$\\").contains(text[k + 1])) {
                current.append(text[++k]);
            } else if (c == QLatin1Char('%') && k + 1 < text.size() && text[k + 1] == QLatin1Char('%')) {
                // A percent sign is written twice inside quotes too.
                current.append(text[++k]);
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (started)
                arguments.append(current);
            current.clear();
            started = false;
        } else if (c == QLatin1Char('"')) {
            quoted = started = true;
        } else if (c == QLatin1Char('%') && k + 1 < text.size()) {
            // A field code gives no file here; "%%" is a percent sign.
            if (text[++k] == QLatin1Char('%')) {
                current.append(c);
                started = true;
            }
        } else {
            current.append(c);
            started = true;
        }
    }
    // An unclosed quote makes the value badly formed. Example: "my app" --stay %U gives my app and
    // --stay, with %U dropped.
    if (quoted)
        return std::nullopt;
    if (started)
        arguments.append(current);
    return arguments;
}

QString LoginReminder::joinExec(const QStringList &arguments)
{
    QStringList parts;
    for (QString argument : arguments) {
        // Doubled first, so splitExec reads it back as one percent sign, inside quotes or out.
        argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
        // An empty argument is quoted too, so it is written as "" and not lost.
        const bool reserved = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), [](QChar c) {
                                  return c.unicode() < 128 && std::strchr(Reserved, char(c.unicode()));
                              });
        if (reserved) {
            QString inner;
            for (const QChar c : std::as_const(argument)) {
                // These are the characters that splitExec unescapes inside quotes.
                if (QStringView(u"\"`$\\").contains(c))
                    inner.append(u'\\');
                inner.append(c);
            }
            argument = u'"' + inner + u'"';
        }
        parts.append(argument);
    }
    // The value is a string: its backslashes and line ends escaped once more.
    QString value = parts.join(u' ');
    // Backslashes go first, so the ones added for line ends are not doubled again. Example: the
    // argument my "file" is quoted as "my \"file\"" and written "my \\"file\\""; splitExec's first
    // pass halves the backslashes and its second removes the quotes.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return value;
}
