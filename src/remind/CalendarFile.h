#pragma once

#include "duerule/CalendarExport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// The calendar file the user names: made from the folder's data file, written whole or not at all.
namespace CalendarFile {

struct Target
{
    QString path; // the file to replace: the one named, or the file its links lead to
    QString error; // empty when the calendar may be written there; otherwise the message, naming the file
};
// Where a calendar named `path` is written for the records of `folder`, looked at without opening anything that
// could wait (a named pipe): never one of the records' own files (the data file, its back up, the lock, the fonts
// file, ... by device and inode after the links, or by name when there is no such file yet), only a plain file, and
// no link that another user planted in a shared folder such as /tmp (the rule the kernel's link protection applies
// to opens, which a rename in the link's target folder escapes). The super-user follows only its own links and
// writes only in a folder of its own.
Target target(const QString &path, const QString &folder);

struct Written
{
    bool changed = false; // false when the file held these bytes already, and was left alone
    QString error; // empty when written or unchanged; otherwise the message, naming the file and the reason
};
// Writes `bytes` to the target of `path` only when they differ from what is there: in full to a temporary file
// beside it, flushed, then renamed over it, so that a calendar that watches or re-reads it never sees half a file.
// A link at `path` is written through. The folder must exist. The calendar holds every record: it takes the data
// file's read bits and the owner's write bit, as the back up does, or the mode of the calendar it replaces where
// that is stricter.
Written write(const QString &path, const QByteArray &bytes, const QString &folder);

} // namespace CalendarFile
