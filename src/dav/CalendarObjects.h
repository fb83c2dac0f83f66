#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The events of the calendar file as calendar objects of a server (RFC 4791): one VEVENT each, under the calendar
// file's own header, so that the server holds exactly the events the file has (same UIDs, same text).
namespace CalendarObjects {

struct Object
{
    QString uid; // "26a028fe09f03577-1@almanook"
    QByteArray text; // BEGIN:VCALENDAR ... END:VCALENDAR, CR LF line ends
    QByteArray digest; // of the event without its DTSTAMP, which moves with the data file's time
    QString summary; // the record's text, for notes
    QString start; // the event's first day, YYYY-MM-DD, for notes
};

// The objects of a calendar as CalendarExport writes it; its X-WR-CALNAME, the name of a subscribed file, is left
// out.
QList<Object> fromCalendar(const QByteArray &calendar);

// Whether `uid` is of the form this program writes, and so one of its events: a 16-digit hash and a rank.
bool isAlmanookUid(QStringView uid);

// The name of an object's resource in the calendar collection: the UID without its "@almanook", which servers
// would write back as "%40".
QString resourceName(const QString &uid);

// The digest of an object's event without its DTSTAMP; the same for a text as received from a server that keeps the
// lines (lines are unfolded and compared without their line ends).
QByteArray digestOf(const QByteArray &object);

// The UID of an object's first event, empty when it has none.
QString uidOf(const QByteArray &object);

} // namespace CalendarObjects
