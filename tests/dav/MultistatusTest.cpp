/*
 * Checks Multistatus::Reader against multistatus answers in the shapes several servers send, fed
 * whole, a byte at a time and in 7-byte chunks. readAll drives a reader through add and finish,
 * gathers responses from its callback, and takes the sync token after finish. Each Answer row
 * states what the first gathered response must hold. Further cases check a 404 response, a
 * property reported missing, a resource type that is not a calendar, inputs that are no
 * multistatus, and the status-line parser.
 */
#include "dav/Multistatus.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

using Multistatus::caldav;
using Multistatus::carddav;
using Multistatus::dav;

// One captured answer and what reading it must give.
struct Answer
{
    // Label shown by SCOPED_TRACE when a case fails.
    const char *server;
    QByteArray xml;
    // The token the reader must report after finish; empty when the answer carries none.
    QString syncToken;
    // The first response's href, status, and a property's text or href.
    QString href;
    int status;
    // A namespaced name as built by dav, caldav or carddav; empty skips the property check.
    QString property;
    // Compared with the first href when the property holds href elements, otherwise with its text.
    QString value;
    // Empty skips the isA check.
    QString resourceType; // one the first response is
    // How many responses the callback must receive.
    int responses;
};

// Answers as the servers send them: Radicale's own (captured), and Nextcloud's and Baikal's (sabre/dav) shapes with
// their prefixes, extra namespaces and 404 propstats.
const QList<Answer> &answers()
{
    // Built once on first use. Row order matters: TellsAResponseGoneAndAPropertyMissing picks rows
    // 1, 3 and 4 by index. The second row puts its sync-token before the responses, so the reader
    // must take the token wherever it stands.
    static const QList<Answer> table {
        {"Radicale, the principal of the root",
         R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:"><response><href>/</href><propstat><prop><current-user-principal><href>/anna/</href></current-user-principal><resourcetype><collection /></resourcetype></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)",
         {},
         "/",
         200,
         dav("current-user-principal"),
         "/anna/",
         dav("collection"),
         1},
        {"Radicale, a sync-collection with its token first",
         R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:"><sync-token>http://radicale.org/ns/sync/389bbb0b</sync-token><response><href>/anna/b/53a3f91c0cb81c5c-1.ics</href><propstat><prop><getetag>"87c5d088"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response><response><href>/anna/b/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response></multistatus>)",
         "http://radicale.org/ns/sync/389bbb0b",
         "/anna/b/53a3f91c0cb81c5c-1.ics",
         200,
         dav("getetag"),
         "\"87c5d088\"",
         {},
         2},
        {"Radicale, a calendar-query with the data",
         R"(<?xml version='1.0' encoding='utf-8'?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><response><href>/anna/b/x%40almanook.ics</href><propstat><prop><getetag>"2e81"</getetag><C:calendar-data>BEGIN:VCALENDAR
UID:17ba15120a4577e0-1@almanook
END:VCALENDAR
</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>)",
         {},
         "/anna/b/x%40almanook.ics",
         200,
         caldav("calendar-data"),
         "BEGIN:VCALENDAR\nUID:17ba15120a4577e0-1@almanook\nEND:VCALENDAR\n",
         {},
         1},
        {"Nextcloud, the homes of a principal, one property missing",
         R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns" xmlns:cal="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/" xmlns:oc="http://owncloud.org/ns" xmlns:nc="http://nextcloud.org/ns" xmlns:card="urn:ietf:params:xml:ns:carddav">
 <d:response>
  <d:href>/remote.php/dav/principals/users/anna/</d:href>
  <d:propstat>
   <d:prop>
    <cal:calendar-home-set><d:href>/remote.php/dav/calendars/anna/</d:href></cal:calendar-home-set>
    <card:addressbook-home-set><d:href>/remote.php/dav/addressbooks/users/anna/</d:href></card:addressbook-home-set>
   </d:prop>
   <d:status>HTTP/1.1 200 OK</d:status>
  </d:propstat>
  <d:propstat>
   <d:prop><d:displayname/></d:prop>
   <d:status>HTTP/1.1 404 Not Found</d:status>
  </d:propstat>
 </d:response>
</d:multistatus>)",
         {},
         "/remote.php/dav/principals/users/anna/",
         200,
         carddav("addressbook-home-set"),
         "/remote.php/dav/addressbooks/users/anna/",
         {},
         1},
        {"Nextcloud, the calendars of a home",
         R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:cal="urn:ietf:params:xml:ns:caldav" xmlns:cs="http://calendarserver.org/ns/">
 <d:response>
  <d:href>/remote.php/dav/calendars/anna/personal/</d:href>
  <d:propstat>
   <d:prop>
    <d:resourcetype><d:collection/><cal:calendar/></d:resourcetype>
    <d:displayname>Personal</d:displayname>
   </d:prop>
   <d:status>HTTP/1.1 200 OK</d:status>
  </d:propstat>
 </d:response>
 <d:response>
  <d:href>/remote.php/dav/calendars/anna/inbox/</d:href>
  <d:propstat>
   <d:prop><d:resourcetype><d:collection/><cal:schedule-inbox/></d:resourcetype></d:prop>
   <d:status>HTTP/1.1 200 OK</d:status>
  </d:propstat>
 </d:response>
</d:multistatus>)",
         {},
         "/remote.php/dav/calendars/anna/personal/",
         200,
         dav("displayname"),
         "Personal",
         caldav("calendar"),
         2},
        {"Baikal, an address book's cards with an escaped text",
         R"(<?xml version="1.0" encoding="utf-8"?>
<d:multistatus xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns" xmlns:card="urn:ietf:params:xml:ns:carddav"><d:response><d:href>/dav.php/addressbooks/anna/default/c1.vcf</d:href><d:propstat><d:prop><d:getetag>W/"5f&quot;2"</d:getetag><card:address-data>BEGIN:VCARD&#13;
FN:Ann &amp; Bob&#13;
END:VCARD&#13;
</card:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)",
         {},
         "/dav.php/addressbooks/anna/default/c1.vcf",
         200,
         carddav("address-data"),
         "BEGIN:VCARD\r\nFN:Ann & Bob\r\nEND:VCARD\r\n",
         {},
         1},
        {"Baikal, a PUT's ETag read back by PROPFIND",
         R"(<?xml version="1.0" encoding="utf-8"?>
<d:multistatus xmlns:d="DAV:" xmlns:s="http://sabredav.org/ns"><d:response><d:href>/dav.php/calendars/anna/b/x.ics</d:href><d:propstat><d:prop><d:getetag>"a1b2"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)",
         {},
         "/dav.php/calendars/anna/b/x.ics",
         200,
         dav("getetag"),
         "\"a1b2\"",
         {},
         1},
        {"a listing cut short (507 for the collection)",
         R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/book/</D:href><D:status>HTTP/1.1 507 Insufficient Storage</D:status><D:error><D:number-of-matches-within-limits/></D:error></D:response></D:multistatus>)",
         {},
         "/book/",
         507,
         {},
         {},
         {},
         1},
    };
    return table;
}

// What readAll gathers: each response in the order the callback got it, and the final sync token.
struct Read
{
    QList<Multistatus::Response> responses;
    QString syncToken;
};

// The answer handed to a reader `chunk` bytes at a time, as the network brings it.
Read readAll(const QByteArray &xml, qsizetype chunk)
{
    Read read;
    // The second argument is the most text a reader accepts, as the refusal cases show by setting
    // it to 4096; 1 << 20 is 1048576, room for every answer here.
    Multistatus::Reader reader([&](const Multistatus::Response &response) { read.responses.append(response); },
                               1 << 20);
    // A 20-byte answer in chunks of 7 goes as bytes 0–6, 7–13 and 14–19; the min keeps the last
    // slice inside the data.
    for (qsizetype at = 0; at < xml.size(); at += chunk)
        EXPECT_TRUE(reader.add(QByteArrayView(xml).sliced(at, std::min(chunk, xml.size() - at))))
            << reader.error().toStdString();
    // Every add may succeed on an answer that is cut off, so finish is where such an answer must
    // be refused.
    EXPECT_TRUE(reader.finish()) << reader.error().toStdString();
    // Read after finish, because the token may come after the last response.
    read.syncToken = reader.syncToken();
    return read;
}

TEST(Multistatus, ReadsEachServersAnswerWholeOrAByteAtATime)
{
    for (const Answer &answer : answers()) {
        // The whole size makes one add; chunks of 1 and 7 split tags, entities and CRLF pairs
        // across adds.
        for (qsizetype chunk : {answer.xml.size(), qsizetype(1), qsizetype(7)}) {
            SCOPED_TRACE(std::string(answer.server) + ", chunks of " + std::to_string(chunk));
            const Read read = readAll(answer.xml, chunk);
            const QList<Multistatus::Response> &responses = read.responses;
            // ASSERT ends the case here, so first() is never called on an empty list.
            ASSERT_EQ(responses.size(), answer.responses);
            const Multistatus::Response &first = responses.first();
            EXPECT_EQ(first.href, answer.href);
            EXPECT_EQ(first.status, answer.status);
            EXPECT_EQ(read.syncToken, answer.syncToken);
            if (!answer.property.isEmpty()) {
                // Principal and home-set properties hold href elements and are compared by their
                // first href; the others are compared by text.
                const QString value = first.hrefs.contains(answer.property) ? first.firstHref(answer.property)
                                                                            : first.text(answer.property);
                // The indented answers carry whitespace around their texts, so the general check
                // compares trimmed values.
                EXPECT_EQ(value.trimmed(), answer.value.trimmed());
                // The data properties must match exactly: escaped &#13; and &amp; come back as CR
                // and &, and each line ending is kept.
                if (answer.property == carddav("address-data") || answer.property == caldav("calendar-data"))
                    EXPECT_EQ(value, answer.value); // the text exactly, line ends and entities undone
            }
            if (!answer.resourceType.isEmpty())
                EXPECT_TRUE(first.isA(answer.resourceType));
        }
    }
}

TEST(Multistatus, TellsAResponseGoneAndAPropertyMissing)
{
    // Row 1, a sync listing whose second response carries a 404 status and no propstat.
    const QList<Multistatus::Response> sync = readAll(answers()[1].xml, 64).responses;
    ASSERT_EQ(sync.size(), 2);
    EXPECT_EQ(sync[1].status, 404);
    // Row 3: displayname sits in a 404 propstat, so it must be listed as missing and have no text.
    const QList<Multistatus::Response> homes = readAll(answers()[3].xml, 64).responses;
    EXPECT_TRUE(homes[0].missing.contains(dav("displayname")));
    EXPECT_FALSE(homes[0].texts.contains(dav("displayname")));
    const QList<Multistatus::Response> calendars = readAll(answers()[4].xml, 64).responses;
    EXPECT_FALSE(calendars[1].isA(caldav("calendar"))); // a schedule inbox is no calendar to write to
}

TEST(Multistatus, RefusesWhatIsNoMultistatus)
{
    // Inputs every reader must refuse, each with the text limit to use.
    const struct
    {
        const char *what;
        QByteArray bytes;
        qsizetype mostText;
    } cases[] {
        {"an error element", R"(<?xml version="1.0"?><error xmlns="DAV:"><valid-sync-token/></error>)", 1024},
        {"an HTML page", "<html><body>Login</body></html>", 1024},
        {"no XML", "BEGIN:VCALENDAR\r\n", 1024},
        {"an answer cut off", R"(<multistatus xmlns="DAV:"><response><href>/a</href>)", 1024},
        {"nothing", "", 1024},
        {"a text longer than the limit",
         R"(<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><response><href>/a</href><propstat><prop><C:calendar-data>)"
             + QByteArray(5000, 'x')
             + "</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>",
         4096},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int taken = 0;
        Multistatus::Reader reader([&](const Multistatus::Response &) { ++taken; }, c.mostText);
        // && skips finish once add has failed; either way an error message must be set.
        const bool read = reader.add(c.bytes) && reader.finish();
        EXPECT_FALSE(read);
        EXPECT_FALSE(reader.error().isEmpty());
        // No response may reach the callback, not even from input that began well, such as the
        // answer cut off after its href.
        EXPECT_EQ(taken, 0);
    }
}

TEST(Multistatus, StatusCodeOfAStatusLine)
{
    // The code is the number after the protocol word; a line with no such number gives 0.
    EXPECT_EQ(Multistatus::statusCode(u"HTTP/1.1 404 Not Found"), 404);
    EXPECT_EQ(Multistatus::statusCode(u"HTTP/1.1 200 OK"), 200);
    EXPECT_EQ(Multistatus::statusCode(u"garbage"), 0);
}

} // namespace
