#pragma once

#include "dav/DavClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// The cards of an address book on the user's server (RFC 6352), read and never written.
namespace AddressBook {

// The largest card read: its photo comes with it, though only its text is kept.
constexpr qsizetype LargestCard = qsizetype(4) << 20;

struct Read
{
    DavAnswer::Failure failure = DavAnswer::Failure::None;
    QString error; // empty when every card was read
    qsizetype cards = 0;
};

// Hands each card of the address book `book` to `take` with its resource's name, one at a time as they come: an
// addressbook-query that returns the cards, read as a stream; when the server cuts that short or refuses it, the
// cards not had yet are listed and fetched by addressbook-multiget, 500 at a time.
Read readCards(DavClient &client, const QUrl &book,
               const std::function<void(const QString &resource, const QByteArray &card)> &take);

// Whether `url` is an address book; `error` says why not when the server could not tell.
bool isAddressBook(DavClient &client, const QUrl &url, QString &error);

} // namespace AddressBook
