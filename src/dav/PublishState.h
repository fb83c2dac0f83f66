#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

// What the last publication of one records folder left on its calendar, kept in
// ${XDG_STATE_HOME:-~/.local/state}/almanook/ (a file a folder, written whole and renamed, readable by its user
// alone): the server's sync token and, for each of Almanook's events there, its resource, its ETag as the server
// sent it and the digest of the text sent.
struct PublishState
{
    struct Event
    {
        QString href; // the resource's path on the server, as it names it
        QByteArray etag; // sent back exactly as received; empty when the server gave none
        QByteArray digest; // of the text sent, without its DTSTAMP (CalendarObjects::digestOf)
        QString refused; // the server's refusal, when it refused this text: not sent again until the text changes
    };

    QUrl calendar; // the calendar this state is of: another one starts afresh
    QString syncToken;
    QHash<QString, Event> events; // by UID

    // The state of `folder` (empty when there is none or it cannot be read: a publication then lists the server).
    static PublishState load(const QString &folder);
    // Empty, or the message naming the file and the reason.
    QString save(const QString &folder) const;
    static void forget(const QString &folder);
    static QString filePath(const QString &folder);
};
