/*
 * Keeps the server settings of each records folder in one INI file through QSettings, one section
 * a folder, named by a hash of the folder's path. `load` reads a section back and `save` writes
 * every field, but only after `makePrivate` has made the file and its folder private to their
 * user. `forget` drops a section. `keyringShared` scans the other sections for one that would read
 * the same keyring entry, whose name `keyringKey` builds from the user and the origin.
 */
#include "dav/ServerSettings.h"

#include "dav/DavLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sectionOf(const QString &folder)
{
    // The canonical path resolves links and "..", so two spellings of one folder share a section.
    // A folder that does not exist has no canonical path, and its absolute path stands in. The hex
    // of the hash is always 64 characters with no "/".
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir(folder).absolutePath();
    return QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The folder and the file made for their user alone before a setting is written.
QString makePrivate(const QString &file)
{
    const QString folder = QFileInfo(file).absolutePath();
    // `mkpath` also succeeds when the folder already exists, so an existing folder is narrowed to
    // 0700 as well.
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // O_NOFOLLOW refuses a link in the file's place. Without O_TRUNC an existing file keeps its
    // contents for QSettings. The mode 0600 applies only when the file is made, hence the `fchmod`
    // for a file that was there before.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // `errno` is taken at once, before another call can change it.
        const int error = errno;
        return QStringLiteral("%1 cannot be written: %2.")
            .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(error)));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return {};
}

} // namespace

QString ServerSettings::filePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("almanook/servers.conf"));
}

std::optional<ServerSettings> ServerSettings::load(const QString &folder)
{
    // A named pipe in its place would hold every reader; a folder or a device is no settings file either.
    if (!QFileInfo(filePath()).isFile())
        return std::nullopt;
    QSettings file(filePath(), QSettings::IniFormat);
    file.beginGroup(sectionOf(folder));
    // A section without a calendar counts as not set up, whatever else it holds.
    if (!file.contains(QStringLiteral("calendar")))
        return std::nullopt;
    ServerSettings settings;
    settings.server = QUrl(file.value(QStringLiteral("server")).toString());
    settings.user = file.value(QStringLiteral("user")).toString();
    settings.calendar = QUrl(file.value(QStringLiteral("calendar")).toString());
    settings.addressBook = QUrl(file.value(QStringLiteral("addressbook")).toString());
    settings.passwordCommand = file.value(QStringLiteral("password-command")).toString();
    settings.caFile = file.value(QStringLiteral("cafile")).toString();
    settings.fingerprint = file.value(QStringLiteral("fingerprint")).toString();
    // Missing flags read as false.
    settings.allowHttp = file.value(QStringLiteral("allow-http")).toBool();
    settings.dedicated = file.value(QStringLiteral("dedicated")).toBool();
    return settings;
}

QString ServerSettings::save(const QString &folder) const
{
    // The file exists with mode 0600 before QSettings puts any setting in it.
    if (const QString error = makePrivate(filePath()); !error.isEmpty())
        return error;
    QSettings file(filePath(), QSettings::IniFormat);
    file.beginGroup(sectionOf(folder));
    // The section's hashed name cannot be turned back into a path, so the path is kept beside it.
    file.setValue(QStringLiteral("folder"), QFileInfo(folder).absoluteFilePath());
    file.setValue(QStringLiteral("server"), server.toString());
    file.setValue(QStringLiteral("user"), user);
    file.setValue(QStringLiteral("calendar"), calendar.toString());
    file.setValue(QStringLiteral("addressbook"), addressBook.toString());
    file.setValue(QStringLiteral("password-command"), passwordCommand);
    file.setValue(QStringLiteral("cafile"), caFile);
    file.setValue(QStringLiteral("fingerprint"), fingerprint);
    file.setValue(QStringLiteral("allow-http"), allowHttp);
    file.setValue(QStringLiteral("dedicated"), dedicated);
    file.endGroup();
    // Only after `sync` does `status` tell whether the file could be written.
    file.sync();
    if (file.status() != QSettings::NoError)
        return QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(filePath()));
    return {};
}

QString ServerSettings::forget(const QString &folder)
{
    // With no file there is nothing to forget, and that counts as done.
    if (!QFileInfo::exists(filePath()))
        return {};
    QSettings file(filePath(), QSettings::IniFormat);
    file.remove(sectionOf(folder));
    file.sync();
    if (file.status() != QSettings::NoError)
        return QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(filePath()));
    return {};
}

QString ServerSettings::keyringKey() const
{
    return user + QLatin1Char('@') + server.scheme() + QStringLiteral("://") + server.host() + QLatin1Char(':')
        + QString::number(server.port(server.scheme() == QLatin1String("http") ? 80 : 443));
}

QString normalFingerprint(const QString &typed)
{
    QString hex = typed;
    // For example, "AB:CD:…" loses its colons and becomes "abcd…"; anything that is not then
    // exactly 64 hex digits gives empty.
    hex.remove(QLatin1Char(':'));
    hex = hex.toLower();
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(hex).hasMatch() ? hex : QString();
}

bool ServerSettings::keyringShared(const QString &folder) const
{
    // With a password command this folder uses no keyring entry, so it shares none.
    if (!passwordCommand.isEmpty() || !QFileInfo::exists(filePath()))
        return false;
    QSettings file(filePath(), QSettings::IniFormat);
    const QString own = sectionOf(folder);
    for (const QString &section : file.childGroups()) {
        if (section == own)
            continue;
        file.beginGroup(section);
        // Another section shares the entry only when it also takes its password from the keyring,
        // with the same user and an equal server URL.
        const bool same = file.value(QStringLiteral("password-command")).toString().isEmpty()
            && file.value(QStringLiteral("user")).toString() == user
            && QUrl(file.value(QStringLiteral("server")).toString()) == server;
        file.endGroup();
        if (same)
            return true;
    }
    return false;
}
