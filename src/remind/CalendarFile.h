#pragma once

#include "remind/CalendarExport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// The calendar file the user names: made from the folder's data file, written whole or not at all.
namespace CalendarFile {

// The calendar of `folder`'s data file for `today`, stamped with the data file's modification time. Throws
// StoreError, as Reminders::readFolder does, when the data file exists but cannot be read.
CalendarExport::Calendar ofFolder(const QString &folder, QDate today, const QString &version);

struct Written
{
    bool changed = false; // false when the file held these bytes already, and was left alone
    QString error; // empty when written or unchanged; otherwise the message, naming the file and the reason
};
// Writes `bytes` to `path` only when they differ from what is there: in full to a temporary file beside it,
// flushed, then renamed over it, so that a calendar that watches or re-reads it never sees half a file. A link
// at `path` is written through. The folder must exist.
Written write(const QString &path, const QByteArray &bytes);

} // namespace CalendarFile
