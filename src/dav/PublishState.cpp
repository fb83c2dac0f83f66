/*
 * Keeps one JSON state file for each records folder under the XDG state home. The file is named by
 * the SHA-256 hex of the folder's canonical path, so different spellings of the same folder lead
 * to the same file. `load` returns an empty state when the file is missing, not a plain file,
 * larger than 64 MiB, or not valid JSON. `save` writes the whole state through QSaveFile with
 * owner-only permissions, so the old file stays until the new one is complete.
 */
#include "dav/PublishState.h"

#include "dav/DavLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// A state holds a line of text for each event: a file of 32,767 events is a few megabytes.
constexpr qint64 LargestState = qint64(64) << 20;

// A relative or unset XDG_STATE_HOME is ignored, as the XDG spec requires; an unset variable reads
// as empty, which is not absolute, so the fallback is used.
QString stateHome()
{
    const QString set = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(set))
        return set;
    return QDir::homePath() + QStringLiteral("/.local/state");
}

} // namespace

QString PublishState::filePath(const QString &folder)
{
    // Empty when the folder does not exist yet; the absolute path then gives that folder a stable
    // name anyway.
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir(folder).absolutePath();
    // 32 hash bytes become 64 hex characters, giving a file name of the form "caldav-<64
    // hex>.json".
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(stateHome()).filePath(QStringLiteral("almanook/caldav-%1.json").arg(QString::fromLatin1(key)));
}

PublishState PublishState::load(const QString &folder)
{
    PublishState state;
    QFile file(filePath(folder));
    // Only a plain file: a named pipe in its place would hold the reader.
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return state;
    // 64 MiB is 67,108,864 bytes.
    if (file.size() > LargestState) {
        qCInfo(lcDav) << "The publication's state is too large and is not read:" << file.fileName();
        return state;
    }
    // Invalid JSON gives a null document whose object is empty, so a damaged file reads as no
    // state, and the next publication lists the server.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    state.calendar = QUrl(root.value(QStringLiteral("calendar")).toString());
    state.syncToken = root.value(QStringLiteral("sync-token")).toString();
    const QJsonObject events = root.value(QStringLiteral("events")).toObject();
    for (auto it = events.begin(); it != events.end(); ++it) {
        const QJsonObject event = it.value().toObject();
        // The ETag is kept as UTF-8 bytes and the digest as Latin-1; a missing "refused" reads as
        // empty, which means not refused.
        state.events.insert(it.key(),
                            Event {event.value(QStringLiteral("href")).toString(),
                                   event.value(QStringLiteral("etag")).toString().toUtf8(),
                                   event.value(QStringLiteral("digest")).toString().toLatin1(),
                                   event.value(QStringLiteral("refused")).toString()});
    }
    return state;
}

QString PublishState::save(const QString &folder) const
{
    QJsonObject events;
    for (auto it = this->events.begin(); it != this->events.end(); ++it) {
        QJsonObject event {{QStringLiteral("href"), it->href},
                           {QStringLiteral("etag"), QString::fromUtf8(it->etag)},
                           {QStringLiteral("digest"), QString::fromLatin1(it->digest)}};
        // Written only when set, which matches `load`, where its absence means empty.
        if (!it->refused.isEmpty())
            event.insert(QStringLiteral("refused"), it->refused);
        events.insert(it.key(), event);
    }
    const QJsonObject root {{QStringLiteral("calendar"), calendar.toString()},
                            {QStringLiteral("sync-token"), syncToken},
                            {QStringLiteral("events"), events}};
    const QString path = filePath(folder);
    const QString dir = QFileInfo(path).absolutePath();
    // `mkpath` also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(dir));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    // Owner read and write only, set before any event is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // `commit` replaces the old file only when every byte was written; on failure the previous
    // state stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

void PublishState::forget(const QString &folder)
{
    // A missing file, or one that cannot be removed, is ignored.
    QFile::remove(filePath(folder));
}
