#include "remind/CalendarFile.h"

#include "store/DataFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace CalendarFile {

CalendarExport::Calendar ofFolder(const QString &folder, QDate today, const QString &version)
{
    const QString data = QDir(folder).filePath(DataFileReader::DataFileName);
    // Looked at before the reading: a file replaced in between gives the older time, and the next look a new
    // calendar.
    QDateTime stamp = QFileInfo(data).lastModified();
    // A data file made between the look and the reading: stamped now, and made again at the next look.
    if (!stamp.isValid())
        stamp = QDateTime::currentDateTimeUtc();
    return CalendarExport::calendar(Reminders::readFolder(folder), today, stamp, version);
}

Written write(const QString &path, const QByteArray &bytes)
{
    const auto failed = [&path](const QString &reason) {
        return Written {false,
                        QStringLiteral("%1 could not be written: %2").arg(QDir::toNativeSeparators(path), reason)};
    };
    // An unchanged calendar keeps its time, and a program that watches the file is not woken for nothing.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
        return {};
    existing.close();
    // QSaveFile writes beside the file the link leads to, and keeps that file's permissions.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // A full disk is not always told before the flush.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return Written {true, {}};
}

} // namespace CalendarFile
