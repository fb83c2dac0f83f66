#pragma once

#include "dav/DavClient.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Where a user's calendars and address books are, found from whatever address the user types: the server's root,
// /.well-known/caldav, a principal or a collection (RFC 4791, RFC 6352, RFC 6764).
namespace Discovery {

struct Collection
{
    QUrl url;
    QString name; // its display name, or the last part of its path
};

struct Found
{
    QUrl principal;
    QUrl calendarHome;
    QUrl addressBookHome; // empty when the server keeps no address books
    QList<Collection> calendars;
    QList<Collection> addressBooks;
    DavAnswer::Failure failure = DavAnswer::Failure::None;
    QString fingerprint; // of the certificate refused, for a Certificate failure
    QString error; // empty when found
};

// What a discovery is for: the calendars (a set-up), or the address books alone (an import, which a server of
// contacts without calendars serves too).
enum class For { Calendars, AddressBooks };
Found discover(DavClient &client, QUrl url, For purpose = For::Calendars);

// The collections in `home` of the kind `resourceType` ("{urn:ietf:params:xml:ns:caldav}calendar", say).
QList<Collection> collectionsIn(DavClient &client, const QUrl &home, const QString &resourceType, QString &error);

// The name of the calendar the records are published to, made in the user's calendar home.
constexpr auto CalendarName = "Birthdays (Almanook)";

// Whether `url` holds a calendar collection; `error` says why not.
bool isCalendar(DavClient &client, const QUrl &url, QString &error);

// The calendar of the records in `home`: made (MKCALENDAR, with its name, a colour and events only), or taken when
// a calendar is there already under its address; never something else that is there.
std::optional<QUrl> dedicatedCalendar(DavClient &client, const QUrl &home, QString &error);

// PROPFIND Depth 0 for `properties` ("<D:displayname/>..."), the names prefixed D:, C: or A:.
QByteArray propfind(const QByteArray &properties);

} // namespace Discovery
