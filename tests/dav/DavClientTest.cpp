/*
 * Tests the DAV client, and the discovery, publishing, address book and password code built on it,
 * against FakeDavServer instances that answer in this process. Each test gives a server a handler
 * that maps a recorded Request to a Response and builds a DavClient from optionsFor. It then
 * checks both the answer and the requests the server recorded: their count, method, body and
 * headers. The PublishToMemory fixture's server calls one MemoryCalendar by reference, so a test
 * can alter the calendar between publish runs and inspect it afterwards. PublishJob tests run the
 * network on the job's own thread while this thread's event loop serves the fake server.
 */
#include "dav/DavClient.h"
#include "dav/AddressBook.h"
#include "dav/CalendarObjects.h"
#include "dav/Discovery.h"
#include "dav/FakeDavServer.h"
#include "dav/Publication.h"
#include "dav/PublishState.h"
#include "dav/Publisher.h"
#include "dav/Secrets.h"
#include "duerule/CalendarExport.h"
#include "support/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QString User = QStringLiteral("anna");
const QString Password = QStringLiteral("pa:ss w\u00f6rd"); // a colon, a blank and a letter beyond ASCII
// The exact Authorization value a correct client sends: user, a colon and the password, encoded as
// UTF-8 and then base64. The servers compare it byte for byte, so any other encoding of the
// password's colon, blank or non-ASCII letter gets a 401.
const QByteArray Credentials = "Basic " + QStringLiteral("anna:pa:ss w\u00f6rd").toUtf8().toBase64();

// The password callback counts its calls in *asked when a counter is given and hands back the
// given password. The fields after it are left empty and false.
DavClient::Options optionsFor(const QUrl &origin, int *asked = nullptr, const QString &password = Password)
{
    return {origin,
            User,
            [asked, password](QString &) -> std::optional<QString> {
                // Counting is optional, so a null counter is skipped rather than dereferenced.
                if (asked)
                    ++*asked;
                return password;
            },
            {},
            {},
            false};
}

QByteArray propfindOk()
{
    // A 207 multistatus body that describes "/" as a collection, used wherever a PROPFIND only
    // needs to succeed. Only the body of the Response is kept.
    return FakeDavServer::multistatus({"<D:href>/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>"
                                       "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"})
        .body;
}

// A server that asks for Basic credentials and takes only the right ones.
FakeDavServer::Response guarded(const FakeDavServer::Request &request)
{
    // The fake server's header names are looked up in lower case here and in the tests below,
    // whatever case the client sent.
    if (request.headers.value("authorization") != Credentials)
        return {401, {{"WWW-Authenticate", "Basic realm=\"dav\""}}, "who?", 0};
    return {207, {{"Content-Type", "application/xml"}}, propfindOk(), 0};
}

// The first request goes out without credentials and gets a 401. The client then asks for the
// password once and repeats that same request. A later request to another path of the same origin
// carries the credentials from the start.
TEST(DavClient, CredentialsGoOnlyOnceTheOriginAsksInUtf8)
{
    FakeDavServer server(guarded);
    int asked = 0;
    DavClient client(optionsFor(server.url(), &asked));
    const DavAnswer first = client.send("PROPFIND", server.url(), "<x/>", {{"Depth", "0"}});
    EXPECT_TRUE(first.answered()) << first.error.toStdString();
    EXPECT_EQ(first.status, 207);
    const DavAnswer second = client.send("PROPFIND", server.url(QStringLiteral("/b/")), "<x/>", {{"Depth", "0"}});
    EXPECT_EQ(second.status, 207);
    // Three requests: the bare first one, its retry with credentials, and the second call with
    // credentials up front.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_FALSE(server.requests()[0].headers.contains("authorization")); // never preset
    EXPECT_EQ(server.requests()[1].headers.value("authorization"), Credentials);
    EXPECT_EQ(server.requests()[1].method, "PROPFIND"); // the same request, again
    EXPECT_EQ(server.requests()[2].headers.value("authorization"), Credentials);
    EXPECT_EQ(asked, 1);
}

// On the first run the bare request gets a 401, the password is asked for, and its retry gets a
// 401 too. On the second run the client sends once with the stored password and, refused again,
// does not ask a second time.
TEST(DavClient, ARefusedPasswordIsAnsweredOnceARun)
{
    FakeDavServer server(guarded);
    int asked = 0;
    DavClient client(optionsFor(server.url(), &asked, QStringLiteral("wrong")));
    for (int run = 0; run < 2; ++run) {
        const DavAnswer answer = client.send("PROPFIND", server.url(), "<x/>");
        EXPECT_EQ(answer.failure, DavAnswer::Failure::Password);
        EXPECT_TRUE(answer.error.contains(QStringLiteral("refused the password of anna")))
            << answer.error.toStdString();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(server.requests().size(), 3); // asked, answered once, then the second request with it
}

TEST(DavClient, NoPasswordToGiveIsSaidWithItsReason)
{
    FakeDavServer server(guarded);
    DavClient::Options options = optionsFor(server.url());
    // A callback that can give no password sets the reason and returns nullopt. The client passes
    // that reason on verbatim as its error.
    options.password = [](QString &reason) -> std::optional<QString> {
        reason = QStringLiteral("the keyring is locked or the entry is gone");
        return std::nullopt;
    };
    DavClient client(options);
    const DavAnswer answer = client.send("PROPFIND", server.url(), "<x/>");
    EXPECT_EQ(answer.failure, DavAnswer::Failure::Password);
    EXPECT_EQ(answer.error, QStringLiteral("the keyring is locked or the entry is gone"));
    // Only the bare request was sent: after the 401, no password means no retry.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(DavClient, RedirectsAreFollowedWithinTheOriginOnly)
{
    FakeDavServer elsewhere([](const FakeDavServer::Request &) {
        return FakeDavServer::Response {207, {}, propfindOk(), 0};
    });
    // An absolute URL on a second server. Its different port makes it another origin.
    const QByteArray away = elsewhere.url(QStringLiteral("/dav/")).toString().toUtf8();
    // "/" redirects within the origin and is followed. "/dav/" then redirects with 308 to the
    // other server, which must not be contacted.
    FakeDavServer server([&](const FakeDavServer::Request &request) -> FakeDavServer::Response {
        if (request.path == "/")
            return {301, {{"Location", "/dav/"}}, {}, 0};
        if (request.path == "/dav/")
            return {308, {{"Location", away}}, {}, 0};
        return {404, {}, {}, 0};
    });
    DavClient client(optionsFor(server.url()));
    QUrl url = server.url();
    const DavAnswer answer = client.sendFollowing("PROPFIND", url, "<body/>", {{"Depth", "0"}});
    EXPECT_EQ(answer.failure, DavAnswer::Failure::Redirected);
    EXPECT_EQ(
        answer.error,
        QStringLiteral("The server sends us to 127.0.0.1:%1: set up with that address.").arg(elsewhere.url().port()));
    // Two requests: "/" and "/dav/". The redirected request keeps its method, body and Depth
    // header.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].method, "PROPFIND"); // not turned into a GET
    EXPECT_EQ(server.requests()[1].body, "<body/>");
    EXPECT_EQ(server.requests()[1].headers.value("depth"), "0");
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(DavClient, LimitsHoldAgainstATricklingOrFloodingServer)
{
    // "/trickle" is answered slowly enough that a 600 ms overall limit runs out first. Every other
    // path gets 5000 bytes at once.
    FakeDavServer server([](const FakeDavServer::Request &request) -> FakeDavServer::Response {
        if (request.path == "/trickle")
            return {200, {}, QByteArray(10000, 'x'), 50};
        return {200, {}, QByteArray(5000, 'x'), 0};
    });
    DavClient client(optionsFor(server.url()));
    DavClient::Limits limits;
    limits.overallMs = 600;
    QElapsedTimer clock;
    clock.start();
    const DavAnswer trickled = client.send("GET", server.url(QStringLiteral("/trickle")), {}, {}, limits);
    EXPECT_EQ(trickled.failure, DavAnswer::Failure::TimedOut);
    // Well under the time the whole slow body would take, which shows the overall limit ends the
    // wait.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(trickled.error.contains(QStringLiteral("did not answer in time")));
    // Resetting the limits restores the default overall time, so the second request is held back
    // only by its 1000-byte cap against a 5000-byte body.
    limits = {};
    limits.mostBytes = 1000;
    const DavAnswer flooded = client.send("GET", server.url(QStringLiteral("/flood")), {}, {}, limits);
    EXPECT_EQ(flooded.failure, DavAnswer::Failure::TooLarge);
}

TEST(DavClient, PlainHttpOnlyToThisMachineUnlessAllowed)
{
    // A plain http origin that is not this machine is refused before any connection is made, as
    // the zero request count shows.
    DavClient client(optionsFor(QUrl(QStringLiteral("http://10.55.0.1:8080/"))));
    const DavAnswer answer = client.send("PROPFIND", QUrl(QStringLiteral("http://10.55.0.1:8080/")));
    EXPECT_EQ(answer.failure, DavAnswer::Failure::Insecure);
    EXPECT_EQ(answer.error,
              QStringLiteral("http to 10.55.0.1:8080 would send the password unencrypted: use https, or "
                             "--allow-http if this network is yours."));
    EXPECT_EQ(client.requests(), 0);
    for (const char *host : {"127.0.0.1", "127.3.4.5", "::1", "localhost"})
        EXPECT_TRUE(DavClient::isLoopback(QString::fromLatin1(host))) << host;
    for (const char *host : {"10.55.0.1", "localhost.example.org", "example.org", "128.0.0.1"})
        EXPECT_FALSE(DavClient::isLoopback(QString::fromLatin1(host))) << host;
}

// What is there when a calendar is to be made: made, a calendar taken, anything else left alone.
TEST(DavClient, TheDedicatedCalendarIsMadeOrTakenButNothingElseIs)
{
    // Each case gives the MKCALENDAR status, the resource type that a later PROPFIND reports for
    // the target (null for an empty one), and whether the collection ends up being used.
    const struct
    {
        const char *what;
        int mkcalendar;
        const char *resourceType;
        bool taken;
    } cases[] {
        {"made", 201, nullptr, true},
        {"a calendar there (405)", 405, "<D:collection/><C:calendar/>", true},
        {"a calendar there (409)", 409, "<D:collection/><C:calendar/>", true},
        {"an address book there", 405, "<D:collection/><A:addressbook/>", false},
        {"a plain collection there", 405, "<D:collection/>", false},
        {"refused", 403, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The handler captures the current case by reference. It answers MKCALENDAR with the
        // case's status, and any other request with a multistatus that describes the target path
        // with the case's resource type.
        FakeDavServer server([&](const FakeDavServer::Request &request) -> FakeDavServer::Response {
            if (request.method == "MKCALENDAR")
                return {c.mkcalendar, {}, {}, 0};
            return FakeDavServer::multistatus({"<D:href>/home/almanook-birthdays/</D:href><D:propstat><D:prop>"
                                               "<D:resourcetype>"
                                               + QByteArray(c.resourceType ? c.resourceType : "")
                                               + "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                                                 "</D:propstat>"});
        });
        DavClient client(optionsFor(server.url()));
        QString error;
        const std::optional<QUrl> calendar
            = Discovery::dedicatedCalendar(client, server.url(QStringLiteral("/home/")), error);
        EXPECT_EQ(calendar.has_value(), c.taken) << error.toStdString();
        // When a collection is used, it is the fixed child of the home URL. When none is, an error
        // explains why.
        if (calendar)
            EXPECT_EQ(calendar->path(), QStringLiteral("/home/almanook-birthdays/"));
        else
            EXPECT_FALSE(error.isEmpty());
        ASSERT_FALSE(server.requests().isEmpty());
        // The first request is the MKCALENDAR, and its body must set the display name and restrict
        // the calendar to VEVENT components.
        const QByteArray made = server.requests()[0].body;
        EXPECT_TRUE(made.contains("<D:displayname>Birthdays (Almanook)</D:displayname>"));
        EXPECT_TRUE(made.contains("<C:comp name=\"VEVENT\"/>"));
        // Whatever the outcome, discovery only creates or inspects, and never writes into or
        // deletes an existing collection.
        for (const FakeDavServer::Request &request : server.requests())
            EXPECT_TRUE(request.method == "MKCALENDAR" || request.method == "PROPFIND") << request.method.constData();
    }
}

// A calendar collection kept in memory, as much of CalDAV as the publisher uses; its PUTs answer without an ETag,
// as some servers do.
class MemoryCalendar
{
public:
    // One stored calendar object: the ETag the server gave it and the iCalendar text last PUT.
    struct Object
    {
        QByteArray etag;
        QByteArray data;
    };
    // Keys are request paths as sent, and may lie outside Path if a test inserts them so.
    QMap<QByteArray, Object> objects; // by path
    // Bumped by every PUT and DELETE. It numbers both the ETags ("v1", "v2", ...) and the sync
    // token "t<n>".
    int versions = 0;

    // Empty refuses nothing. The PUT body is matched against "UID:" followed by this value.
    QByteArray refusedUid; // a UID whose event the server refuses with 403

    // The order of checks matters. Credentials come first, a refused UID is checked before any
    // precondition, and the collection's PROPFIND (sync token) is matched before per-object
    // PROPFINDs.
    FakeDavServer::Response operator()(const FakeDavServer::Request &request)
    {
        // A password as the real servers ask for it: every request answers 401 first.
        if (request.headers.value("authorization") != Credentials)
            return {401, {{"WWW-Authenticate", "Basic realm=\"dav\""}}, "who?", 0};
        const QByteArray &body = request.body;
        if (request.method == "PUT" && !refusedUid.isEmpty() && body.contains("UID:" + refusedUid))
            return {403, {}, {}, 0};
        // A PROPFIND of the collection itself reports only its sync token.
        if (request.method == "PROPFIND" && request.path == Path)
            return FakeDavServer::multistatus({"<D:href>" + Path + "</D:href><D:propstat><D:prop><D:sync-token>t"
                                               + QByteArray::number(versions)
                                               + "</D:sync-token></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                                                 "</D:propstat>"});
        if (request.method == "PROPFIND") {
            if (!objects.contains(request.path))
                return {404, {}, {}, 0};
            // A PROPFIND of one object gives its ETag alone, which is how a publisher can read
            // back an ETag that its PUT answer lacked.
            return FakeDavServer::multistatus({entry(request.path, false)});
        }
        // Every sync-collection REPORT is refused with valid-sync-token, so a client holding a
        // token has to list the whole collection.
        if (request.method == "REPORT" && body.contains("sync-collection"))
            return {403, {}, R"(<error xmlns="DAV:"><valid-sync-token/></error>)", 0};
        if (request.method == "REPORT") {
            QList<QByteArray> entries;
            // A calendar-multiget answers only the hrefs named in its body. Any other REPORT is
            // treated as a query and answers every stored object.
            const bool some = body.contains("calendar-multiget");
            for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
                if (!some || body.contains("<D:href>" + it.key() + "</D:href>"))
                    entries.append(entry(it.key(), true));
            }
            return FakeDavServer::multistatus(entries);
        }
        // Preconditions: If-None-Match "*" fails on an existing object, and an If-Match other than
        // "*" fails unless the object exists with exactly that ETag. For example, after two PUTs
        // stored "v1" and "v2", a PUT with If-Match "v1" to the second path gets 412.
        const auto there = objects.constFind(request.path);
        const QByteArray ifMatch = request.headers.value("if-match");
        if ((request.headers.value("if-none-match") == "*" && there != objects.cend())
            || (!ifMatch.isEmpty() && ifMatch != "*" && (there == objects.cend() || there->etag != ifMatch)))
            return {412, {}, {}, 0};
        if (request.method == "PUT") {
            // Each PUT stores a fresh ETag, but the 201 answer carries no ETag header.
            objects.insert(request.path, {"\"v" + QByteArray::number(++versions) + "\"", body});
            return {201, {}, {}, 0};
        }
        if (request.method == "DELETE") {
            // Removing an absent path still counts a version and answers 204.
            objects.remove(request.path);
            ++versions;
            return {204, {}, {}, 0};
        }
        return {405, {}, {}, 0};
    }

    // The collection path that publishing targets. Only a PROPFIND of exactly this path returns
    // the sync token.
    static inline const QByteArray Path = "/anna/almanook-birthdays/";

private:
    // Builds one multistatus response entry for a stored object, with its ETag and, when data is
    // set, its calendar data. Both are HTML-escaped, so the quotes of an ETag arrive as entities
    // that the client has to unescape.
    QByteArray entry(const QByteArray &path, bool data) const
    {
        const Object &object = objects[path];
        QByteArray prop = "<D:getetag>" + QString::fromUtf8(object.etag).toHtmlEscaped().toUtf8() + "</D:getetag>";
        if (data)
            prop
                += "<C:calendar-data>" + QString::fromUtf8(object.data).toHtmlEscaped().toUtf8() + "</C:calendar-data>";
        return "<D:href>" + path + "</D:href><D:propstat><D:prop>" + prop
            + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>";
    }
};

class PublishToMemory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Points the state location into the temporary directory, so publish state written by the
        // tests lands there.
        qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("records"));
        // Two records to publish, giving the two events the tests count on.
        writeBytes(QDir(folder()).filePath(QStringLiteral("reminder_data.rem")),
                   linesOf({makeRecord("Anna", 1, 2, 2000), makeRecord("Bob", 3, 4)}));
        settings.server = server.url();
        settings.user = User;
        settings.calendar = server.url(QString::fromLatin1(MemoryCalendar::Path));
        // For the jobs, which read the password as the programs do.
        settings.passwordCommand = QStringLiteral("printf '%s' '%1'").arg(Password);
    }
    QString folder() const { return home.filePath(QStringLiteral("records")); }
    // Each run gets a new DavClient, so each run starts with a bare request and a 401. The fixed
    // date and version keep the exported events the same from run to run.
    Publisher::Result publish()
    {
        DavClient client(optionsFor(server.url()));
        return Publisher::publish(client, settings, folder(), QDate(2026, 12, 14), QStringLiteral("3.2"));
    }
    int requests(const QByteArray &method) const
    {
        // Counts requests of one method across all runs so far, not just the latest.
        int n = 0;
        for (const FakeDavServer::Request &request : server.requests())
            n += request.method == method;
        return n;
    }

    QTemporaryDir home;
    MemoryCalendar calendar;
    // The server calls the fixture's calendar through std::ref rather than a copy, so the tests
    // see its changes. calendar is declared before server, so it is built first.
    FakeDavServer server {std::ref(calendar)};
    ServerSettings settings;
};

TEST_F(PublishToMemory, AnETagNotGivenIsReadBackSoThatTheNextRunWritesNothing)
{
    // The server's PUT answers carry no ETag, so the publisher has to fetch each one to record it
    // in its state.
    const Publisher::Result first = publish();
    EXPECT_EQ(first.status, Publisher::Result::Done) << first.error.toStdString();
    EXPECT_EQ(first.writes, 2);
    ASSERT_EQ(calendar.objects.size(), 2);
    const PublishState state = PublishState::load(folder());
    for (auto it = calendar.objects.cbegin(); it != calendar.objects.cend(); ++it) {
        // Object names are 16 hex digits followed by "-1.ics", inside the collection.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^/anna/almanook-birthdays/[0-9a-f]{16}-1\\.ics$"))
                        .match(QString::fromUtf8(it.key()))
                        .hasMatch())
            << it.key().constData();
        const QString uid = CalendarObjects::uidOf(it->data);
        // The state maps each event's UID to the ETag the server holds for it.
        EXPECT_EQ(state.events.value(uid).etag, it->etag);
    }
    for (const FakeDavServer::Request &request : server.requests()) {
        if (request.method == "PUT")
            EXPECT_EQ(request.headers.value("if-none-match"), "*");
    }
    // With the ETags known and nothing changed, the second run writes nothing: the PUT count stays
    // at the first run's two.
    const Publisher::Result second = publish();
    EXPECT_EQ(second.writes, 0);
    EXPECT_EQ(requests("PUT"), 2);
}

TEST_F(PublishToMemory, PhoneEditsAreUndoneAndForeignEventsLeftAlone)
{
    ASSERT_EQ(publish().status, Publisher::Result::Done);
    // An edit on the phone, and events of others: one of its own, one with a UID that only looks like ours.
    const QByteArray edited = calendar.objects.firstKey();
    QByteArray &text = calendar.objects[edited].data;
    text.replace("SUMMARY:", "SUMMARY:Phone: ");
    calendar.objects[edited].etag = "\"phone\"";
    const QByteArray lookAlike = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:0123456789abcdef-1@almanook.example.org\r\n"
                                 "SUMMARY:Not ours\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    calendar.objects.insert("/anna/almanook-birthdays/0123456789abcdef-1.ics", {"\"x\"", lookAlike});
    calendar.objects.insert(
        "/anna/almanook-birthdays/mine.ics",
        {"\"y\"", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:mine\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"});
    const int before = server.requests().size();
    const Publisher::Result result = publish();
    EXPECT_EQ(result.status, Publisher::Result::Done) << result.error.toStdString();
    // Only the edited event is written back. The two foreign objects stay as they were, so the
    // collection holds 4: our 2 plus 2 foreign.
    EXPECT_EQ(result.writes, 1);
    EXPECT_FALSE(calendar.objects[edited].data.contains("Phone: "));
    EXPECT_EQ(calendar.objects["/anna/almanook-birthdays/0123456789abcdef-1.ics"].data, lookAlike);
    EXPECT_EQ(calendar.objects.size(), 4);
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes[0].contains(QStringLiteral("was changed on the server"))) << result.notes[0].toStdString();
    for (qsizetype i = before; i < server.requests().size(); ++i) {
        const FakeDavServer::Request &request = server.requests()[i];
        if (request.method == "PUT") {
            EXPECT_EQ(request.path, edited);
            // The If-Match carries the ETag as the server gave it, after the XML escaping is
            // undone.
            EXPECT_EQ(request.headers.value("if-match"), "\"phone\""); // the server's ETag, as it gave it
        }
        EXPECT_FALSE(request.path.contains("0123456789abcdef") || request.path.contains("mine"));
    }
}

TEST_F(PublishToMemory, ResourcesOutsideTheCalendarAreNeverWritten)
{
    ASSERT_EQ(publish().status, Publisher::Result::Done);
    // Another calendar's event, and one of another server, named by the listing with one of the records' UIDs (as a
    // state file tampered with could name them too): the events are put back in the calendar itself.
    const QByteArray ours = calendar.objects.firstKey();
    const MemoryCalendar::Object event = calendar.objects.take(ours);
    for (const QByteArray &href :
         {QByteArray("/anna/personal/x.ics"), QByteArray("/anna/almanook-birthdays/../personal/y.ics"),
          QByteArray("http://other.example:1/anna/almanook-birthdays/z.ics"),
          QByteArray("/anna/almanook-birthdays/sub/w.ics")})
        calendar.objects.insert(href, event);
    const int before = server.requests().size();
    const Publisher::Result result = publish();
    EXPECT_EQ(result.status, Publisher::Result::Done) << result.error.toStdString();
    for (qsizetype i = before; i < server.requests().size(); ++i) {
        const FakeDavServer::Request &request = server.requests()[i];
        // Writes go only to the event's own path inside the collection, where it is created again.
        // None go to the four outside hrefs.
        if (request.method == "PUT" || request.method == "DELETE")
            EXPECT_EQ(request.path, ours) << request.method.constData();
    }
    EXPECT_TRUE(calendar.objects.contains(ours));
}

// The job a window or a staying reminder runs: the network on a thread of its own, its progress and end told on the
// caller's, and a job that goes while a server keeps it waiting does not keep its caller.
// The sync token the server forgot (403 valid-sync-token, with a password given) is no refused password: the
// calendar is listed whole. An event the server forbids (403 to its PUT) is noted, the others published.
TEST_F(PublishToMemory, ForbiddenIsNoRefusedPassword)
{
    // The first run leaves a sync token. On the next run, with a third record, the sync REPORT
    // gets 403 valid-sync-token, which must not be taken as a refused password. The calendar is
    // listed whole instead, and the third event added.
    ASSERT_EQ(publish().status, Publisher::Result::Done);
    writeBytes(QDir(folder()).filePath(QStringLiteral("reminder_data.rem")),
               linesOf({makeRecord("Anna", 1, 2, 2000), makeRecord("Bob", 3, 4), makeRecord("Cy", 5, 6)}));
    const Publisher::Result listed = publish();
    EXPECT_EQ(listed.status, Publisher::Result::Done) << listed.error.toStdString();
    EXPECT_EQ(calendar.objects.size(), 3);

    writeBytes(QDir(folder()).filePath(QStringLiteral("reminder_data.rem")),
               linesOf({makeRecord("Anna", 1, 2, 2000), makeRecord("Bob", 3, 4), makeRecord("Cy", 5, 6),
                        makeRecord("Dee", 7, 8), makeRecord("Eve", 9, 10)}));
    const QByteArray dee = "Dee";
    // Finds the fourth record's UID in the export: the last "UID:" before its SUMMARY line, up to
    // the line end. The +4 skips "UID:". For "UID:abc\r\n…SUMMARY:Dee", uid points at the U and
    // mid returns "abc". This relies on UID coming before SUMMARY within an event.
    calendar.refusedUid = [&] {
        // The UID of Dee's event, as the calendar file gives it.
        const QByteArray text = CalendarExport::ofFolder(folder(), QDate(2026, 12, 14), QStringLiteral("3.2")).text;
        const qsizetype at = text.indexOf("SUMMARY:" + dee);
        const qsizetype uid = text.lastIndexOf("UID:", at);
        return text.mid(uid + 4, text.indexOf("\r\n", uid) - uid - 4);
    }();
    const Publisher::Result refused = publish();
    EXPECT_EQ(refused.status, Publisher::Result::Done) << refused.error.toStdString();
    ASSERT_EQ(refused.notes.size(), 1);
    EXPECT_TRUE(refused.notes.first().contains(QLatin1String("refused the event of Dee")))
        << refused.notes.first().toStdString();
    EXPECT_TRUE(refused.notes.first().contains(QLatin1String("(HTTP 403)")));
    // The refused event is noted with its HTTP status and left out, while the fifth is still
    // published: 3 + 1 = 4 objects.
    EXPECT_EQ(calendar.objects.size(), 4);
}

TEST_F(PublishToMemory, AJobPublishesOnAThreadOfItsOwnAndTellsHowFar)
{
    // Puts the settings file in the temporary directory. The job reads the settings from there and
    // gets its password from the command, not from optionsFor.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    ASSERT_EQ(settings.save(folder()), QString());
    PublishJob job;
    QList<std::pair<int, int>> told;
    QObject::connect(&job, &PublishJob::progress, [&](int done, int total) { told.append({done, total}); });
    QEventLoop loop;
    QObject::connect(&job, &PublishJob::finished, &loop, &QEventLoop::quit);
    // A 30 s cap, so a job that never finishes ends the test instead of hanging it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(job.start(folder(), QDate(2026, 12, 14), QStringLiteral("3.2")));
    // A second start while the first job is running is refused.
    EXPECT_FALSE(job.start(folder(), QDate(2026, 12, 14), QStringLiteral("3.2"))); // one at a time
    // The job's network runs on its own thread, while the fake server needs this thread's event
    // loop to answer. Without exec, the job would wait forever.
    loop.exec(); // the server answers on this thread meanwhile
    ASSERT_FALSE(job.running());
    EXPECT_EQ(job.result().status, Publisher::Result::Done) << job.result().error.toStdString();
    EXPECT_EQ(calendar.objects.size(), 2);
    // Progress comes on the caller's thread, one report per event written, counting up to the
    // total of two.
    EXPECT_EQ(told, (QList<std::pair<int, int>> {{1, 2}, {2, 2}}));
}

TEST_F(PublishToMemory, AJobThatGoesStopsItsRequest)
{
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    // This server paces a 100000-byte body, so the job is still reading it when it is destroyed.
    FakeDavServer slow([](const FakeDavServer::Request &) {
        return FakeDavServer::Response {207, {}, QByteArray(100000, ' '), 100};
    });
    settings.server = slow.url();
    settings.calendar = slow.url(QStringLiteral("/anna/almanook-birthdays/"));
    ASSERT_EQ(settings.save(folder()), QString());
    QElapsedTimer clock;
    {
        PublishJob job;
        ASSERT_TRUE(job.start(folder(), QDate(2026, 12, 14), QStringLiteral("3.2")));
        QEventLoop wait; // the server trickles its answer meanwhile
        QTimer::singleShot(500, &wait, &QEventLoop::quit);
        wait.exec();
        // The clock starts just before the job leaves scope, so it measures only the destructor's
        // wait.
        clock.start();
    }
    // Destroying a running job stops its request rather than waiting out the slow body.
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(AddressBook, AQueryCutShortIsListedAndFetchedFiveHundredAtATime)
{
    constexpr int Cards = 1200;
    const auto card = [](int i) {
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    };
    const auto entry = [&](int i) {
        return "<D:href>/book/c" + QByteArray::number(i)
            + ".vcf</D:href><D:propstat><D:prop><D:getetag>\"e\"</D:getetag>"
              "<A:address-data>"
            + card(i) + "</A:address-data></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>";
    };
    QList<int> batches;
    // A query answer that is cut short: 100 cards with data, then a 507 for the collection. The
    // client must list the collection by PROPFIND and fetch the rest by multiget.
    FakeDavServer server([&](const FakeDavServer::Request &request) -> FakeDavServer::Response {
        QList<QByteArray> entries;
        if (request.body.contains("addressbook-query")) {
            for (int i = 0; i < 100; ++i)
                entries.append(entry(i));
            // The 507 entry for the collection itself marks the query's result as incomplete.
            entries.append("<D:href>/book/</D:href><D:status>HTTP/1.1 507 Insufficient Storage</D:status>");
        } else if (request.method == "PROPFIND") {
            entries.append("<D:href>/book/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/><A:addressbook/>"
                           "</D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>");
            for (int i = 0; i < Cards; ++i)
                entries.append("<D:href>/book/c" + QByteArray::number(i)
                               + ".vcf</D:href><D:propstat><D:prop>"
                                 "<D:resourcetype/><D:getetag>\"e\"</D:getetag></D:prop><D:status>HTTP/1.1 200 OK"
                                 "</D:status></D:propstat>");
        } else {
            // For a multiget, counts how many card hrefs its body names, recording one batch size
            // per request.
            int asked = 0;
            for (int i = 0; i < Cards; ++i) {
                if (request.body.contains("<D:href>/book/c" + QByteArray::number(i) + ".vcf</D:href>")) {
                    entries.append(entry(i));
                    ++asked;
                }
            }
            batches.append(asked);
        }
        return FakeDavServer::multistatus(entries);
    });
    DavClient client(optionsFor(server.url()));
    QMap<QString, QByteArray> read;
    const AddressBook::Read result = AddressBook::readCards(client, server.url(QStringLiteral("/book/")),
                                                            [&](const QString &resource, const QByteArray &text) {
                                                                // Each card reaches the callback once, even those
                                                                // the query already delivered.
                                                                EXPECT_FALSE(read.contains(resource));
                                                                read.insert(resource, text);
                                                            });
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(result.cards, Cards);
    ASSERT_EQ(read.size(), Cards);
    // Resources are named relative to the book. Line ends come back as LF, because the XML parser
    // turns the CRLF inside address-data into LF.
    EXPECT_EQ(read.value(QStringLiteral("c1199.vcf")), card(1199).replace("\r\n", "\n")); // XML keeps no bare CR
    // The 1100 cards the query did not bring are fetched 500 per request: 500 + 500 + 100.
    EXPECT_EQ(batches, QList<int>({500, 500, 100})); // only the cards the query had not brought
    for (const FakeDavServer::Request &request : server.requests())
        EXPECT_TRUE(request.method == "REPORT" || request.method == "PROPFIND"); // read, never written
}

TEST(AddressBook, ARefusedQueryFallsBackAndAFailedListingIsSaid)
{
    for (const bool listingWorks : {true, false}) {
        SCOPED_TRACE(listingWorks ? "listed" : "not listed");
        // The address-book query is refused with 501, so reading falls back to listing and
        // fetching. In the second case the listing itself fails with 500.
        FakeDavServer server([&](const FakeDavServer::Request &request) -> FakeDavServer::Response {
            if (request.body.contains("addressbook-query"))
                return {501, {}, "<error/>", 0};
            if (request.method == "PROPFIND" && !listingWorks)
                return {500, {}, {}, 0};
            if (request.method == "PROPFIND")
                return FakeDavServer::multistatus({"<D:href>/book/a.vcf</D:href><D:propstat><D:prop><D:resourcetype/>"
                                                   "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"});
            return FakeDavServer::multistatus({"<D:href>/book/a.vcf</D:href><D:propstat><D:prop><A:address-data>"
                                               "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n</A:address-data></D:prop>"
                                               "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>"});
        });
        DavClient client(optionsFor(server.url()));
        int cards = 0;
        const AddressBook::Read result = AddressBook::readCards(client, server.url(QStringLiteral("/book/")),
                                                                [&](const QString &, const QByteArray &) { ++cards; });
        EXPECT_EQ(cards, listingWorks ? 1 : 0);
        // A working fallback yields the one card with no error. A failed listing yields no cards
        // and an error.
        EXPECT_EQ(result.error.isEmpty(), listingWorks) << result.error.toStdString();
    }
}

} // namespace

namespace {

// The password command: its output less one line end, its failure with what it said of it, and a command that says
// too much or never stops cut off at the limit rather than read whole.
TEST(PasswordCommand, GivesItsOutputOrSaysWhy)
{
    // Each case gives a shell command, the password expected (nullopt for none) and the reason
    // expected.
    const struct
    {
        const char *command;
        std::optional<QString> password;
        const char *reason;
    } cases[] {
        {"printf 'pa:ss w\\303\\266rd\\n'", Password, ""},
        {"printf 'no line end'", QStringLiteral("no line end"), ""},
        {"printf 'two\\n\\n'", QStringLiteral("two\n"), ""},
        {"echo 'gpg: decryption failed' >&2; echo more >&2; exit 3", std::nullopt,
         "the password command failed (exit status 3): gpg: decryption failed"},
        {"exit 1", std::nullopt, "the password command failed (exit status 1)"},
        {"head -c 70000 /dev/zero", std::nullopt, "the password command said more than a password"},
        {"yes", std::nullopt, "the password command said more than a password"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        QElapsedTimer timer;
        timer.start();
        QString reason;
        EXPECT_EQ(Secrets::fromCommand(QString::fromUtf8(c.command), reason), c.password);
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
        // The time bound shows that an endless command is cut off at the limit and not read whole.
        EXPECT_LT(timer.elapsed(), 10000);
    }
}

} // namespace

namespace {

// A server of contacts without calendars: an import finds its address book, a set-up says there are no calendars.
TEST(Discovery, AContactsServerWithoutCalendarsServesTheImport)
{
    // A contacts-only server. Both the CardDAV well-known path and "/" name the principal, the
    // principal names the address book home, and the home lists itself (a plain collection) and
    // one address book. Anything else gets 404.
    FakeDavServer server([](const FakeDavServer::Request &request) -> FakeDavServer::Response {
        if (request.headers.value("authorization") != Credentials)
            return {401, {{"WWW-Authenticate", "Basic realm=\"dav\""}}, "who?", 0};
        const auto prop = [](const QByteArray &href, const QByteArray &props) {
            return "<D:href>" + href + "</D:href><D:propstat><D:prop>" + props
                + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>";
        };
        if (request.path == "/.well-known/carddav" || request.path == "/")
            return FakeDavServer::multistatus(
                {prop(request.path, "<D:current-user-principal><D:href>/p/</D:href></D:current-user-principal>")});
        if (request.path == "/p/")
            return FakeDavServer::multistatus(
                {prop("/p/", "<A:addressbook-home-set><D:href>/p/books/</D:href></A:addressbook-home-set>")});
        if (request.path == "/p/books/")
            return FakeDavServer::multistatus(
                {prop("/p/books/", "<D:resourcetype><D:collection/></D:resourcetype>"),
                 prop("/p/books/contacts/",
                      "<D:resourcetype><D:collection/><A:addressbook/></D:resourcetype><D:displayname>Contacts"
                      "</D:displayname>")});
        return {404, {}, {}, 0};
    });
    DavClient client(optionsFor(server.url()));
    // Discovery follows the chain from principal to home to books, and keeps only the collection
    // typed as an address book, not the home.
    const Discovery::Found books = Discovery::discover(client, server.url(), Discovery::For::AddressBooks);
    EXPECT_EQ(books.error, QString());
    ASSERT_EQ(books.addressBooks.size(), 1);
    EXPECT_EQ(books.addressBooks.first().url.path(), QStringLiteral("/p/books/contacts/"));
    // Without a For argument, discovery looks for calendars, and this server names no calendar
    // home, so the error says there are none.
    const Discovery::Found calendars = Discovery::discover(client, server.url());
    EXPECT_TRUE(calendars.error.endsWith(QLatin1String("keeps no calendars for this user.")))
        << calendars.error.toStdString();
}

} // namespace
