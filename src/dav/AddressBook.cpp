/*
 * Reads every card of a CardDAV address book through a Reading object used once. First an
 * addressbook-query is sent, and its multistatus answer is parsed as it streams in, each card
 * handed to the caller at once. If that answer is cut short by a 507 response or refused, a
 * PROPFIND lists the collection's members, and the ones not yet handed on are fetched by
 * addressbook-multiget in batches of 500. A set of decoded paths shared by these steps keeps any
 * card from being handed on twice. isAddressBook asks for the URL's resource type with a Depth 0
 * PROPFIND.
 */
#include "dav/AddressBook.h"

#include "dav/DavLog.h"
#include "dav/Discovery.h"
#include "dav/Multistatus.h"

#include <QSet>

namespace AddressBook {

namespace {

// Depth 0 asks about the URL alone; Depth 1 asks about it and its direct members.
const DavClient::Headers Depth0 {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers Depth1 {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};
constexpr qsizetype Batch = 500;

DavClient::Limits listingLimits()
{
    // A large address book is sent when the server has made the whole answer: a long silence is no failure.
    DavClient::Limits limits;
    // 300 s of silence, 30 minutes in all, and 256 MiB (256 << 20 bytes) for one answer.
    limits.idleMs = 300 * 1000;
    limits.overallMs = 30 * 60 * 1000;
    limits.mostBytes = qint64(256) << 20;
    return limits;
}

QString resourceOf(const QString &path)
{
    // The last segment of the path: "/books/main/a1.vcf" gives "a1.vcf", and a path that ends in
    // '/' gives an empty name.
    return path.section(QLatin1Char('/'), -1);
}

class Reading
{
public:
    // m_take is kept as a reference, so the function passed in must outlive the Reading; readCards
    // keeps both alive for the length of run.
    Reading(DavClient &client, const QUrl &book, const std::function<void(const QString &, const QByteArray &)> &take)
        : m_client(client)
        , m_book(book)
        , m_take(take)
    {
    }

    Read run()
    {
        if (query() == Outcome::Whole)
            return m_read;
        // A partial query goes on to the listing only when it recorded no failure and no error.
        if (m_read.failure != DavAnswer::Failure::None || !m_read.error.isEmpty())
            return m_read;
        // Cut short or refused: what was not had yet, listed and fetched.
        const QStringList rest = list();
        // Batches stop at the first error. With 1234 paths the batches are 0–499, 500–999 and
        // 1000–1233.
        for (qsizetype i = 0; m_read.error.isEmpty() && i < rest.size(); i += Batch)
            multiget(rest.mid(i, Batch));
        return m_read;
    }

private:
    enum class Outcome { Whole, Partial };

    // An href may be relative or absolute. Resolving it against the book and decoding it makes it
    // comparable with m_had and with the book's own path.
    QString pathOf(const QString &href) const { return m_book.resolved(QUrl(href)).path(QUrl::FullyDecoded); }

    void fail(const DavAnswer &answer, const QString &what)
    {
        // A request that was answered but failed is reported as Unreachable, naming its status; an
        // unanswered one keeps the transport's failure and message.
        m_read.failure = answer.answered() ? DavAnswer::Failure::Unreachable : answer.failure;
        m_read.error = answer.answered() ? QStringLiteral("%1 answered %2 to %3 of %4.")
                                               .arg(DavClient::serverName(m_book))
                                               .arg(answer.status)
                                               .arg(what, m_book.path())
                                         : answer.error;
    }
    void unreadable(const Multistatus::Reader &reader)
    {
        m_read.failure = DavAnswer::Failure::Unreachable;
        m_read.error = QStringLiteral("%1 sent the cards of %2 in a way that cannot be read: %3")
                           .arg(DavClient::serverName(m_book), m_book.path(), reader.error());
    }

    // Each card of a response handed on, once.
    void card(const Multistatus::Response &response)
    {
        const QString path = pathOf(response.href);
        // A 507 response marks the server's cutting short of the result; the flag makes query
        // report Partial.
        if (response.status == 507) {
            m_truncated = true;
            return;
        }
        // Responses outside 2xx, and the collection itself, hold no card.
        if (response.status < 200 || response.status >= 300 || path == m_book.path(QUrl::FullyDecoded))
            return;
        const QString data = response.text(Multistatus::carddav("address-data"));
        // A response without address-data, or one whose path was already had, is dropped, so a
        // multiget never hands on a card the query gave.
        if (data.isEmpty() || m_had.contains(path))
            return;
        m_had.insert(path);
        ++m_read.cards;
        m_take(resourceOf(path), data.toUtf8());
    }

    Outcome query()
    {
        const QByteArray body
            = R"(<?xml version="1.0" encoding="utf-8"?><A:addressbook-query xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav">)"
              R"(<D:prop><D:getetag/><A:address-data/></D:prop></A:addressbook-query>)";
        Multistatus::Reader reader([this](const Multistatus::Response &r) { card(r); }, LargestCard);
        const DavAnswer answer = m_client.send("REPORT", m_book, body, Depth1, listingLimits(),
                                               [&](QByteArrayView chunk) { return reader.add(chunk); });
        // The stream stopped because the reader could not parse it. That is reported as unreadable
        // and not as a stop.
        if (answer.failure == DavAnswer::Failure::Stopped && !reader.error().isEmpty()) {
            unreadable(reader);
            return Outcome::Partial;
        }
        if (!answer.answered()) {
            fail(answer, QString());
            return Outcome::Partial;
        }
        // A 401, 404 or 410 sets an error, so run ends without listing. Any other status that is
        // not 207 falls back to listing.
        if (answer.status == 401 || answer.status == 404 || answer.status == 410) {
            fail(answer, QStringLiteral("the reading"));
            return Outcome::Partial;
        }
        if (answer.status != 207) {
            qCInfo(lcDav) << "the address book query was refused with" << answer.status << ": listing the cards";
            return Outcome::Partial;
        }
        // A stream read without fault chunk by chunk may still fail when it is finished; that too
        // is unreadable.
        if (!reader.finish()) {
            unreadable(reader);
            return Outcome::Partial;
        }
        if (m_truncated)
            qCInfo(lcDav) << "the address book query was cut short after" << m_read.cards << "cards: listing the rest";
        return m_truncated ? Outcome::Partial : Outcome::Whole;
    }

    QStringList list()
    {
        QStringList paths;
        Multistatus::Reader reader(
            [&](const Multistatus::Response &response) {
                const QString path = pathOf(response.href);
                // Only 2xx members that are not collections, not the book itself and not already
                // had are listed.
                if (response.status >= 200 && response.status < 300 && !response.isA(Multistatus::dav("collection"))
                    && path != m_book.path(QUrl::FullyDecoded) && !m_had.contains(path))
                    paths.append(path);
            },
            64 * 1024);
        const DavAnswer answer
            = m_client.send("PROPFIND", m_book, Discovery::propfind("<D:resourcetype/><D:getetag/>"), Depth1,
                            listingLimits(), [&](QByteArrayView chunk) { return reader.add(chunk); });
        if (answer.failure == DavAnswer::Failure::Stopped && !reader.error().isEmpty())
            unreadable(reader);
        else if (!answer.answered() || answer.status != 207)
            fail(answer, QStringLiteral("the listing"));
        else if (!reader.finish())
            unreadable(reader);
        // On any failure the listing is dropped, so run fetches nothing.
        return m_read.error.isEmpty() ? paths : QStringList();
    }

    void multiget(const QStringList &paths)
    {
        QByteArray body
            = R"(<?xml version="1.0" encoding="utf-8"?><A:addressbook-multiget xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav">)"
              R"(<D:prop><D:getetag/><A:address-data/></D:prop>)";
        for (const QString &path : paths) {
            QUrl url = m_book;
            url.setPath(path, QUrl::DecodedMode);
            // Each href is the path percent-encoded and then XML-escaped. The answer goes through
            // the same card handler, so m_had and the card count carry on across batches.
            body += "<D:href>" + url.path(QUrl::FullyEncoded).toHtmlEscaped().toUtf8() + "</D:href>";
        }
        body += "</A:addressbook-multiget>";
        Multistatus::Reader reader([this](const Multistatus::Response &r) { card(r); }, LargestCard);
        const DavAnswer answer = m_client.send("REPORT", m_book, body, Depth1, listingLimits(),
                                               [&](QByteArrayView chunk) { return reader.add(chunk); });
        if (answer.failure == DavAnswer::Failure::Stopped && !reader.error().isEmpty())
            unreadable(reader);
        else if (!answer.answered() || answer.status != 207)
            fail(answer, QStringLiteral("the reading of the cards"));
        else if (!reader.finish())
            unreadable(reader);
    }

    DavClient &m_client;
    QUrl m_book;
    const std::function<void(const QString &, const QByteArray &)> &m_take;
    Read m_read;
    QSet<QString> m_had;
    bool m_truncated = false;
};

} // namespace

Read readCards(DavClient &client, const QUrl &book,
               const std::function<void(const QString &resource, const QByteArray &card)> &take)
{
    return Reading(client, book, take).run();
}

bool isAddressBook(DavClient &client, const QUrl &url, QString &error)
{
    // Only a 207 answer is read. Any other answered status gives false with `error` left as it
    // was, so an empty error means the server answered but this is no address book.
    const DavAnswer answer = client.send("PROPFIND", url, Discovery::propfind("<D:resourcetype/>"), Depth0);
    if (!answer.answered()) {
        error = answer.error;
        return false;
    }
    bool book = false;
    Multistatus::Reader reader(
        [&](const Multistatus::Response &r) { book = book || r.isA(Multistatus::carddav("addressbook")); }, 64 * 1024);
    if (answer.status == 207)
        reader.add(answer.body);
    return book;
}

} // namespace AddressBook
