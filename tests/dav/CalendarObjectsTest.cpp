/*
 * Tests three things: splitting a calendar into one object per event, recognising this program's
 * UIDs, and the digest used to compare events. Also tests PublishState and ServerSettings saving,
 * loading and forgetting per records folder, and how typed fingerprints are normalised.
 * ScratchHome points XDG_CONFIG_HOME and XDG_STATE_HOME at a temporary folder for each test. It
 * creates two records folders: one whose name has a space and one nested under another folder.
 */
#include "dav/CalendarObjects.h"
#include "dav/PublishState.h"
#include "dav/ServerSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Two events alike except for their UID, under a header that also names the calendar. The SUMMARY
// holds an escaped comma, semicolon and backslash and non-ASCII UTF-8 letters, and every line ends
// in CRLF.
const QByteArray Calendar = "BEGIN:VCALENDAR\r\n"
                            "VERSION:2.0\r\n"
                            "PRODID:-//Almanook//Almanook 3.2//EN\r\n"
                            "X-WR-CALNAME:Almanook\r\n"
                            "BEGIN:VEVENT\r\n"
                            "UID:26a028fe09f03577-1@almanook\r\n"
                            "DTSTAMP:20261214T100000Z\r\n"
                            "DTSTART;VALUE=DATE:20000102\r\n"
                            "SUMMARY:L\xc3\xa9"
                            "a\\, Zo\xc3\xa9\\; and \\\\ Bob - Birthday\r\n"
                            "END:VEVENT\r\n"
                            "BEGIN:VEVENT\r\n"
                            "UID:26a028fe09f03577-2@almanook\r\n"
                            "DTSTAMP:20261214T100000Z\r\n"
                            "DTSTART;VALUE=DATE:20000102\r\n"
                            "SUMMARY:L\xc3\xa9"
                            "a\\, Zo\xc3\xa9\\; and \\\\ Bob - Birthday\r\n"
                            "END:VEVENT\r\n"
                            "END:VCALENDAR\r\n";

TEST(CalendarObjects, OneEventAnObjectUnderTheCalendarsHeaderWithoutItsName)
{
    const QList<CalendarObjects::Object> objects = CalendarObjects::fromCalendar(Calendar);
    ASSERT_EQ(objects.size(), 2); // identical twins stay two events
    for (const CalendarObjects::Object &object : objects) {
        // Each object repeats the calendar's VERSION and PRODID lines as its own header.
        EXPECT_TRUE(
            object.text.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Almanook//Almanook 3.2//EN\r\n"));
        EXPECT_FALSE(object.text.contains("X-WR-CALNAME"));
        EXPECT_EQ(object.text.count("BEGIN:VEVENT"), 1);
        EXPECT_TRUE(object.text.endsWith("END:VEVENT\r\nEND:VCALENDAR\r\n"));
        // Escapes are undone: "\\," becomes ",", "\\;" becomes ";" and "\\\\" becomes one
        // backslash.
        EXPECT_EQ(object.summary, QStringLiteral("L\u00e9a, Zo\u00e9; and \\ Bob - Birthday"));
        // DTSTART's DATE value 20000102 is given back as 2000-01-02.
        EXPECT_EQ(object.start, QStringLiteral("2000-01-02"));
    }
    EXPECT_EQ(objects[0].uid, QStringLiteral("26a028fe09f03577-1@almanook"));
    EXPECT_EQ(objects[1].uid, QStringLiteral("26a028fe09f03577-2@almanook"));
    EXPECT_TRUE(objects[0].text.contains("UID:26a028fe09f03577-1@almanook\r\n"));
    // The twins differ only in their UID, so different digests show the UID is part of what is
    // digested.
    EXPECT_NE(objects[0].digest, objects[1].digest);
    EXPECT_EQ(CalendarObjects::uidOf(objects[1].text), objects[1].uid);
    // A calendar without any VEVENT gives no objects.
    EXPECT_TRUE(CalendarObjects::fromCalendar("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n").isEmpty());
}

TEST(CalendarObjects, OnlyTheWholeFormOfOurUidsIsOurs)
{
    // Accepted: the exact form with any positive rank without a leading zero. Rejected: rank 0 or
    // 01, the hex part in upper case or one digit short, a longer domain, a character before it, a
    // trailing newline, the domain in upper case, and the empty string.
    const struct
    {
        const char *uid;
        bool ours;
    } cases[] {
        {"26a028fe09f03577-1@almanook", true},   {"26a028fe09f03577-1234@almanook", true},
        {"26a028fe09f03577-0@almanook", false}, // ranks start at 1
        {"26a028fe09f03577-01@almanook", false}, {"26A028FE09F03577-1@almanook", false},
        {"26a028fe09f0357-1@almanook", false},   {"26a028fe09f03577-1@almanook.example.org", false},
        {"x26a028fe09f03577-1@almanook", false}, {"26a028fe09f03577-1@almanook\n", false},
        {"26a028fe09f03577-1@ALMANOOK", false},  {"", false},
    };
    // fromLatin1 keeps the "\n" as a character, so a match must end exactly where the UID ends.
    for (const auto &c : cases)
        EXPECT_EQ(CalendarObjects::isAlmanookUid(QString::fromLatin1(c.uid)), c.ours) << c.uid;
    // No "@" in a resource's name: servers would hand it back as %40.
    EXPECT_EQ(CalendarObjects::resourceName(QStringLiteral("26a028fe09f03577-1@almanook")),
              QStringLiteral("26a028fe09f03577-1.ics"));
}

TEST(CalendarObjects, DigestLeavesOutTheStampAndTheFoldingOnly)
{
    const QByteArray object = CalendarObjects::fromCalendar(Calendar).first().text;
    const QByteArray digest = CalendarObjects::digestOf(object);
    QByteArray stamped = object;
    // Only the DTSTAMP value changes, and the digest stays the same.
    stamped.replace("DTSTAMP:20261214T100000Z", "DTSTAMP:20270101T000000Z");
    EXPECT_EQ(CalendarObjects::digestOf(stamped), digest);
    QByteArray folded = object;
    // A fold (CRLF then a space) inside SUMMARY is unfolded before digesting.
    folded.replace("SUMMARY:L", "SUMMARY:\r\n L");
    EXPECT_EQ(CalendarObjects::digestOf(folded), digest);
    QByteArray newlines = object;
    // LF-only line ends digest the same as CRLF.
    newlines.replace("\r\n", "\n");
    EXPECT_EQ(CalendarObjects::digestOf(newlines), digest);
    QByteArray changed = object;
    changed.replace("DTSTART;VALUE=DATE:20000102", "DTSTART;VALUE=DATE:20000103");
    // A different date, or a changed summary below, must give a different digest.
    EXPECT_NE(CalendarObjects::digestOf(changed), digest);
    QByteArray renamed = object;
    renamed.replace("Birthday", "Birthday!");
    EXPECT_NE(CalendarObjects::digestOf(renamed), digest);
}

// Each test's state and settings in a scratch home of its own.
class ScratchHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Set before any PublishState or ServerSettings call in the test, so those calls see the
        // scratch folders.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("records one"));
        QDir(home.path()).mkpath(QStringLiteral("records/two"));
    }
    QString folder(const char *name) const { return home.filePath(QString::fromUtf8(name)); }
    QTemporaryDir home;
};

using PublishStateTest = ScratchHome;

TEST_F(PublishStateTest, KeepsTheTokenAndEachEventsETagExactlyForItsUserAlone)
{
    PublishState state;
    state.calendar = QUrl(QStringLiteral("https://dav.example.org/anna/almanook-birthdays/"));
    state.syncToken = QStringLiteral("http://radicale.org/ns/sync/389b");
    // The first event has a weak ETag with quotes and a backslash and no refusal. The second has
    // no ETag but a refusal text, so each optional field is seen both set and empty.
    state.events.insert(
        QStringLiteral("26a028fe09f03577-1@almanook"),
        {QStringLiteral("/anna/almanook-birthdays/26a028fe09f03577-1.ics"), "W/\"5f\\\"2\"", "abc123", {}});
    state.events.insert(QStringLiteral("26a028fe09f03577-2@almanook"),
                        {QStringLiteral("/anna/x.ics"), {}, "def456", QStringLiteral("400")});
    // An empty string from save is taken as success.
    ASSERT_EQ(state.save(folder("records one")), QString());

    const PublishState loaded = PublishState::load(folder("records one"));
    EXPECT_EQ(loaded.calendar, state.calendar);
    EXPECT_EQ(loaded.syncToken, state.syncToken);
    ASSERT_EQ(loaded.events.size(), 2);
    const PublishState::Event first = loaded.events.value(QStringLiteral("26a028fe09f03577-1@almanook"));
    EXPECT_EQ(first.etag, QByteArray("W/\"5f\\\"2\"")); // sent back byte for byte
    EXPECT_EQ(first.digest, QByteArray("abc123"));
    EXPECT_EQ(loaded.events.value(QStringLiteral("26a028fe09f03577-2@almanook")).refused, QStringLiteral("400"));
    // The state file must have no group or other read or write bits.
    EXPECT_EQ(
        QFileInfo(PublishState::filePath(folder("records one"))).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    // Another records folder has a state of its own.
    EXPECT_TRUE(PublishState::load(folder("records/two")).events.isEmpty());
    EXPECT_NE(PublishState::filePath(folder("records one")), PublishState::filePath(folder("records/two")));

    // After forget, loading the same folder gives no events.
    PublishState::forget(folder("records one"));
    EXPECT_TRUE(PublishState::load(folder("records one")).events.isEmpty());
}

TEST_F(PublishStateTest, AStateThatCannotBeReadIsNone)
{
    // Three unreadable forms: broken JSON, a JSON array instead of an object, and an object whose
    // "events" is a number.
    for (const QByteArray &bytes : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("{\"events\":7}")}) {
        // The state file's folder may not exist yet in a fresh scratch home.
        QDir().mkpath(QFileInfo(PublishState::filePath(folder("records one"))).absolutePath());
        QFile file(PublishState::filePath(folder("records one")));
        // Truncate makes each pass replace the bytes of the one before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const PublishState state = PublishState::load(folder("records one"));
        EXPECT_TRUE(state.events.isEmpty()) << bytes.constData();
        EXPECT_TRUE(state.syncToken.isEmpty()) << bytes.constData();
    }
}

using ServerSettingsTest = ScratchHome;

// Two settings that differ in user, password command and allowHttp are saved for two folders.
// filePath() takes no folder, so both go into one file.
TEST_F(ServerSettingsTest, OneSectionAFolderInAFileForItsUserAlone)
{
    ServerSettings one;
    one.server = QUrl(QStringLiteral("https://dav.example.org:8443/"));
    one.user = QStringLiteral("anna");
    one.calendar = QUrl(QStringLiteral("https://dav.example.org:8443/anna/almanook-birthdays/"));
    one.passwordCommand = QStringLiteral("pass show dav");
    one.fingerprint = QString(64, QLatin1Char('a'));
    ServerSettings two = one;
    two.user = QStringLiteral("bob");
    two.passwordCommand.clear();
    two.allowHttp = true;
    ASSERT_EQ(one.save(folder("records one")), QString());
    ASSERT_EQ(two.save(folder("records/two")), QString());

    EXPECT_EQ(ServerSettings::load(folder("records one")), one);
    EXPECT_EQ(ServerSettings::load(folder("records/two")), two);
    EXPECT_EQ(one.keyringKey(), QStringLiteral("anna@https://dav.example.org:8443"));

    const QFileInfo file(ServerSettings::filePath());
    // The settings file may carry only owner or user read and write bits.
    EXPECT_EQ(
        file.permissions()
            & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::Permissions());
    // The file's folder must not be group-readable or enterable by others.
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // Each section names its folder, under the hash of its path: a path's "/" is no nesting.
    QSettings ini(ServerSettings::filePath(), QSettings::IniFormat);
    // One section for each saved folder, whatever characters the folder's path holds.
    const QStringList sections = ini.childGroups();
    ASSERT_EQ(sections.size(), 2);
    for (const QString &section : sections) {
        // Every section name is 64 characters long, for the short "records one" and the nested
        // "records/two" alike.
        EXPECT_EQ(section.size(), 64);
        EXPECT_TRUE(ini.value(section + QStringLiteral("/folder")).toString().startsWith(home.path()));
    }

    // forget removes only the first folder's section; the second still loads as saved.
    ASSERT_EQ(ServerSettings::forget(folder("records one")), QString());
    EXPECT_FALSE(ServerSettings::load(folder("records one")));
    EXPECT_EQ(ServerSettings::load(folder("records/two")), two);
}

TEST(Fingerprint, TypedWithColonsOrInEitherCase)
{
    // 64 lower-case hex digits are the normal form that every accepted input maps to.
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ(normalFingerprint(hex), hex);
    EXPECT_EQ(normalFingerprint(hex.toUpper()), hex);
    QString paired;
    // Builds "01:23:…:EF", with upper-case pairs joined by colons.
    for (qsizetype i = 0; i < hex.size(); i += 2)
        paired += (i ? QStringLiteral(":") : QString()) + hex.mid(i, 2).toUpper();
    EXPECT_EQ(normalFingerprint(paired), hex);
    // Fewer than 64 digits, or any non-hex character as in the next check, gives an empty string.
    EXPECT_EQ(normalFingerprint(hex.left(62)), QString()); // SHA-1's or a cut one
    EXPECT_EQ(normalFingerprint(hex.left(63) + QLatin1Char('g')), QString());
    EXPECT_EQ(normalFingerprint(QString()), QString());
}

} // namespace
