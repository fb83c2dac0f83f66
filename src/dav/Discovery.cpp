/*
 * Finds a user's principal, calendar home and address book home through chained PROPFIND requests,
 * lists the collections in each home, and makes or takes the dedicated calendar. discover asks the
 * typed address, or the well-known address when a root says nothing, for current-user-principal,
 * then asks the principal for both home sets, then lists each home with collectionsIn. A failure
 * at any step is copied into Found and ends the chain. Every body is parsed by a
 * Multistatus::Reader that caps each text at 64 Ki characters. Any URL on an origin other than the
 * one set up is refused or dropped, so the password goes only there.
 */
#include "dav/Discovery.h"

#include "dav/DavLog.h"
#include "dav/Multistatus.h"

namespace Discovery {

namespace {

// Depth 0 asks about the addressed resource alone, Depth 1 about it and its direct members. Both
// send the XML that propfind builds.
const DavClient::Headers Depth0 {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers Depth1 {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};

// The one response of a Depth 0 PROPFIND, or an error.
std::optional<Multistatus::Response> propertiesOf(DavClient &client, QUrl &url, const QByteArray &properties,
                                                  Found &found)
{
    // `url` goes by reference to sendFollowing, so the caller's url holds whatever it leaves
    // there. Later resolutions and origin checks start from that.
    DavAnswer answer = client.sendFollowing("PROPFIND", url, propfind(properties), Depth0);
    if (!answer.answered()) {
        // A transport failure passes on unchanged, so Found carries the same reason and, for a
        // Certificate failure, the fingerprint.
        found.failure = answer.failure;
        found.error = answer.error;
        found.fingerprint = answer.fingerprint;
        return std::nullopt;
    }
    // Only 207 Multi-Status carries properties. Any other status, a 404 or a plain 200 page say,
    // is reported as no server for this user at that path.
    if (answer.status != 207) {
        found.failure = DavAnswer::Failure::Unreachable;
        found.error = QStringLiteral("%1 answered %2 at %3: it is no calendar server there, or not for this user.")
                          .arg(DavClient::serverName(url))
                          .arg(answer.status)
                          .arg(url.path());
        return std::nullopt;
    }
    // Only the first response is kept; any later ones in the answer are ignored.
    std::optional<Multistatus::Response> first;
    Multistatus::Reader reader(
        [&](const Multistatus::Response &response) {
            if (!first)
                first = response;
        },
        64 * 1024);
    if (!reader.add(answer.body) || !reader.finish() || !first) {
        found.failure = DavAnswer::Failure::Unreachable;
        found.error = QStringLiteral("%1 gave an answer that cannot be read: %2")
                          .arg(DavClient::serverName(url), reader.error());
        return std::nullopt;
    }
    return first;
}

} // namespace

// The D, C and A prefixes are declared on the root element, so `properties` may use any of them.
// "<D:displayname/>", for example, asks for displayname alone.
QByteArray propfind(const QByteArray &properties)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>)"
           R"(<D:propfind xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:A="urn:ietf:params:xml:ns:carddav"><D:prop>)"
        + properties + "</D:prop></D:propfind>";
}

QList<Collection> collectionsIn(DavClient &client, const QUrl &home, const QString &resourceType, QString &error)
{
    // `error` is written only on failure, so the caller passes it empty and tests it afterwards to
    // tell success from failure.
    QList<Collection> collections;
    // Sent without following redirects, so a home that moved answers with a 3xx status and that
    // becomes the error.
    const DavAnswer answer = client.send("PROPFIND", home, propfind("<D:resourcetype/><D:displayname/>"), Depth1);
    if (!answer.answered() || answer.status != 207) {
        error = answer.answered() ? QStringLiteral("%1 answered %2 for the collections of %3.")
                                        .arg(DavClient::serverName(home))
                                        .arg(answer.status)
                                        .arg(home.path())
                                  : answer.error;
        return collections;
    }
    Multistatus::Reader reader(
        [&](const Multistatus::Response &response) {
            const QUrl url = home.resolved(QUrl(response.href));
            // Responses that isA rejects are skipped, and so are hrefs on another origin, so no
            // later request carries the password there.
            if (!response.isA(resourceType) || !DavClient::sameOrigin(url, home))
                return;
            QString name = response.text(Multistatus::dav("displayname")).trimmed();
            // Without a display name, the path's last segment names it: /cal/work/ splits into "",
            // "cal", "work", "" and section -2 gives "work".
            if (name.isEmpty())
                name = url.path().section(QLatin1Char('/'), -2, -2);
            collections.append({url, name});
        },
        64 * 1024);
    // Collections read before a parse failure stay in the returned list, alongside the error.
    if (!reader.add(answer.body) || !reader.finish())
        error = QStringLiteral("%1 gave a list of collections that cannot be read: %2")
                    .arg(DavClient::serverName(home), reader.error());
    return collections;
}

// `url` is taken by value because the fallback and sendFollowing may change it. Each step ends the
// search at the first failure, with failure and error set.
Found discover(DavClient &client, QUrl url, For purpose)
{
    const bool calendars = purpose == For::Calendars;
    Found found;
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    const QByteArray principalProperties = "<D:current-user-principal/><D:resourcetype/>";
    std::optional<Multistatus::Response> start = propertiesOf(client, url, principalProperties, found);
    // The well-known address is tried only when the root gave no principal. Password, Certificate
    // and Insecure failures are returned as they are, because the same origin would fail the same
    // way at the well-known path.
    if ((!start || start->firstHref(Multistatus::dav("current-user-principal")).isEmpty())
        && url.path() == QLatin1String("/") && found.failure != DavAnswer::Failure::Password
        && found.failure != DavAnswer::Failure::Certificate && found.failure != DavAnswer::Failure::Insecure) {
        // The server's root may say nothing: its well-known address leads to the user's principal.
        QUrl wellKnown = url.resolved(
            QUrl(calendars ? QStringLiteral("/.well-known/caldav") : QStringLiteral("/.well-known/carddav")));
        // Found is cleared so the root's failure does not outlive a well-known answer that
        // succeeds.
        found = {};
        start = propertiesOf(client, wellKnown, principalProperties, found);
        // From here `url` is the well-known address, so messages name it and origin checks compare
        // against it.
        url = wellKnown;
    }
    if (!start)
        return found;
    const QString principalHref = start->firstHref(Multistatus::dav("current-user-principal"));
    // A 207 without this property names no principal, so the user must type a collection's
    // address.
    if (principalHref.isEmpty()) {
        found.failure = DavAnswer::Failure::Unreachable;
        found.error = QStringLiteral("%1 does not say whose calendars are at %2: give the address of your calendars.")
                          .arg(DavClient::serverName(url), url.path());
        return found;
    }
    // A relative href such as /principals/u/ resolves against the address that gave it.
    found.principal = url.resolved(QUrl(principalHref));
    // The user's collections are looked for on the server set up only: its password goes nowhere else.
    const auto elsewhere = [&](const QUrl &named) {
        found.failure = DavAnswer::Failure::Redirected;
        found.error = QStringLiteral("The server keeps your calendars at %1: set up with that address.")
                          .arg(DavClient::serverName(named));
        return found;
    };
    // A principal on another origin is not followed. Redirected, naming that server, tells the
    // user to set up there.
    if (!DavClient::sameOrigin(found.principal, url))
        return elsewhere(found.principal);
    // A copy is passed to propertiesOf, which hands it by reference to sendFollowing, so
    // found.principal keeps the address the server named.
    QUrl principal = found.principal;
    const std::optional<Multistatus::Response> homes
        = propertiesOf(client, principal, "<C:calendar-home-set/><A:addressbook-home-set/>", found);
    if (!homes)
        return found;
    // For a calendar set-up the address book home is optional. One on another origin is dropped
    // silently rather than failing the search.
    if (const QString addressBookHome = homes->firstHref(Multistatus::carddav("addressbook-home-set"));
        !addressBookHome.isEmpty() && DavClient::sameOrigin(principal.resolved(QUrl(addressBookHome)), url))
        found.addressBookHome = principal.resolved(QUrl(addressBookHome));
    // For calendars a missing calendar home ends the search. For address books only the address
    // book home is required.
    if (calendars) {
        const QString calendarHome = homes->firstHref(Multistatus::caldav("calendar-home-set"));
        if (calendarHome.isEmpty()) {
            found.failure = DavAnswer::Failure::Unreachable;
            found.error = QStringLiteral("%1 keeps no calendars for this user.").arg(DavClient::serverName(url));
            return found;
        }
        found.calendarHome = principal.resolved(QUrl(calendarHome));
        if (!DavClient::sameOrigin(found.calendarHome, url))
            return elsewhere(found.calendarHome);
        // found.error is empty here, because every earlier failure returned. Anything
        // collectionsIn writes into it therefore marks the listing as failed.
        found.calendars = collectionsIn(client, found.calendarHome, Multistatus::caldav("calendar"), found.error);
        if (!found.error.isEmpty()) {
            found.failure = DavAnswer::Failure::Unreachable;
            return found;
        }
    } else if (found.addressBookHome.isEmpty()) {
        found.failure = DavAnswer::Failure::Unreachable;
        found.error = QStringLiteral("%1 keeps no address books for this user.").arg(DavClient::serverName(url));
        return found;
    }
    // Address books are listed for either purpose, but a failed listing is only logged and leaves
    // found without a failure.
    if (!found.addressBookHome.isEmpty()) {
        QString error;
        found.addressBooks = collectionsIn(client, found.addressBookHome, Multistatus::carddav("addressbook"), error);
        if (!error.isEmpty())
            qCInfo(lcDav).noquote() << "no address books:" << error;
    }
    return found;
}

bool isCalendar(DavClient &client, const QUrl &url, QString &error)
{
    // Asks about `url` alone, without following redirects.
    const DavAnswer answer = client.send("PROPFIND", url, Discovery::propfind("<D:resourcetype/>"),
                                         {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}});
    if (!answer.answered()) {
        error = answer.error;
        return false;
    }
    bool calendar = false;
    Multistatus::Reader reader(
        [&](const Multistatus::Response &r) { calendar = r.isA(Multistatus::caldav("calendar")); }, 64 * 1024);
    // Only a 207 body is read. Any other status leaves `calendar` false, and the message gives
    // that status (a 404, say).
    if (answer.status == 207)
        reader.add(answer.body);
    if (!calendar)
        error = QStringLiteral("%1 holds no calendar at %2 (it answered %3).")
                    .arg(DavClient::serverName(url), url.path())
                    .arg(answer.status);
    return calendar;
}

std::optional<QUrl> dedicatedCalendar(DavClient &client, const QUrl &home, QString &error)
{
    // The address is a fixed child of the home: home /cal/u/ gives /cal/u/ plus that segment. A
    // home without a trailing slash has its last segment replaced, as QUrl::resolved does.
    QUrl url = home.resolved(QUrl(QStringLiteral("almanook-birthdays/")));
    // The display name is HTML-escaped, so characters such as & or < in CalendarName keep the body
    // well-formed XML.
    const QByteArray body
        = R"(<?xml version="1.0" encoding="utf-8"?><C:mkcalendar xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:I="http://apple.com/ns/ical/">)"
          R"(<D:set><D:prop><D:displayname>)"
        + QString(CalendarName).toHtmlEscaped().toUtf8()
        + R"(</D:displayname><I:calendar-color>#E07000FF</I:calendar-color><C:supported-calendar-component-set>)"
          R"(<C:comp name="VEVENT"/></C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>)";
    const DavAnswer answer = client.send("MKCALENDAR", url, body, {{"Content-Type", "application/xml; charset=utf-8"}});
    if (!answer.answered()) {
        error = answer.error;
        return std::nullopt;
    }
    // Either 201 Created or 200 means the calendar was made.
    if (answer.status == 201 || answer.status == 200)
        return url;
    // Something is there: taken only when it is a calendar, never written into otherwise.
    if ((answer.status == 405 || answer.status == 409) && isCalendar(client, url, error))
        return url;
    // isCalendar may already have written its own reason into `error`. That reason is kept, and
    // the MKCALENDAR status is reported only otherwise.
    if (error.isEmpty())
        error = QStringLiteral("%1 did not make the calendar at %2 (it answered %3).")
                    .arg(DavClient::serverName(url), url.path())
                    .arg(answer.status);
    return std::nullopt;
}

} // namespace Discovery
