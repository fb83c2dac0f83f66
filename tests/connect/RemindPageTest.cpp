// The login reminder switched on and off from the window, for the package's install (the system's entry) and the
// per-user one (the user's entry the install script writes): the entries' exact text after each click; the
// reminder the window starts, and only that one, ended again; what is due, listed.
#include "connect/ConnectFixture.h"
#include "remind/StayLock.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>

#include <sys/stat.h>

namespace {

const QByteArray PackageEntry = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Almanook Reminder\n"
                                "Comment=Reminds of the birthdays and events in Almanook's records, at login and "
                                "each new day\n"
                                "Icon=almanook-editor\n"
                                "Exec=almanook_remind --stay\n"
                                "TryExec=almanook_remind\n"
                                "Terminal=false\n";

// As the install script writes it for a program folder whose name needs quoting, with an option the user added.
QByteArray userInstallEntry(const QByteArray &program, const QByteArray &extra = {})
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Almanook Reminder\n"
           "Comment=Reminds of the birthdays and events in Almanook's records, at login and each new day\n"
           "Icon=almanook-editor\n"
           "Exec=\""
        + program + "\" --stay --ics /tmp/b.ics\n" + "TryExec=" + program + "\n" + "Terminal=false\n" + extra;
}

class RemindPageTest : public ConnectFixture
{
protected:
    void clickSwitch()
    {
        QCheckBox *atLogin = named<QCheckBox>(QStringLiteral("Remind me of birthdays when I log in"));
        ASSERT_NE(atLogin, nullptr);
        QTest::mouseClick(atLogin, Qt::LeftButton, {}, QPoint(5, atLogin->height() / 2));
    }
    bool switchedOn() { return named<QCheckBox>(QStringLiteral("Remind me of birthdays when I log in"))->isChecked(); }
};

TEST_F(RemindPageTest, ThePackagesEntryIsTurnedOffAndOnByTheUsersOwn)
{
    writeBytes(systemEntry(), PackageEntry);
    window().tabs().setCurrentIndex(1);
    EXPECT_TRUE(switchedOn());
    EXPECT_FALSE(QFile::exists(userEntry()));

    clickSwitch();
    EXPECT_FALSE(switchedOn());
    EXPECT_EQ(readBytes(userEntry()), PackageEntry + "Hidden=true\n");
    EXPECT_EQ(readBytes(systemEntry()), PackageEntry);

    clickSwitch();
    EXPECT_TRUE(switchedOn());
    EXPECT_EQ(readBytes(userEntry()), PackageEntry);
    // No reminder could be started here (none on the PATH): said, and the entry is on all the same.
    EXPECT_TRUE(named<QLabel>(QStringLiteral("Notification status"))->text().contains(QLatin1String("next login")));
}

TEST_F(RemindPageTest, TheUsersEntryKeepsItsOptionsAndOtherLines)
{
    const QByteArray program = home(QStringLiteral("my programs/almanook_remind")).toUtf8();
    // Turned off by GNOME's switch, with a line of the user's own.
    writeBytes(userEntry(), userInstallEntry(program, "X-GNOME-Autostart-enabled=false\nX-Mine=kept\n"));
    window().tabs().setCurrentIndex(1);
    EXPECT_FALSE(switchedOn());

    clickSwitch();
    EXPECT_TRUE(switchedOn());
    EXPECT_EQ(readBytes(userEntry()), userInstallEntry(program, "X-Mine=kept\n"));
    clickSwitch();
    EXPECT_EQ(readBytes(userEntry()), userInstallEntry(program, "X-Mine=kept\nHidden=true\n"));
}

TEST_F(RemindPageTest, EndsOnlyTheReminderItStarted)
{
    // The real reminder, installed beside the records as a per-user install has it.
    const QString program = dir.filePath(QStringLiteral("almanook_remind"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ALMANOOK_REMIND), program));
    writeBytes(userEntry(), "[Desktop Entry]\nType=Application\nExec=" + program.toUtf8() + " --stay\nHidden=true\n");
    window().tabs().setCurrentIndex(1);
    ASSERT_FALSE(switchedOn());
    ASSERT_FALSE(StayLock::heldElsewhere(dir.path()));

    clickSwitch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return StayLock::heldElsewhere(dir.path()); }, 20000));
    clickSwitch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !StayLock::heldElsewhere(dir.path()); }, 20000));

    // Options changed while the one it started runs: that one takes them itself and goes on.
    clickSwitch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return StayLock::heldElsewhere(dir.path()); }, 20000));
    window().tabs().setCurrentIndex(2);
    QLineEdit *file = named<QLineEdit>(QStringLiteral("Calendar file"));
    file->setFocus();
    QTest::keyClicks(file, home(QStringLiteral("kept.ics")));
    click(QStringLiteral("Keep this calendar file"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(userEntry()).contains("--ics"); }, 10000));
    QTest::qWait(1000);
    EXPECT_TRUE(StayLock::heldElsewhere(dir.path()));
    window().tabs().setCurrentIndex(1);
    clickSwitch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !StayLock::heldElsewhere(dir.path()); }, 20000));

    // One started by the user is not ended by the window: it ends itself, the way it ends at the session's end,
    // once the entry that starts it at login is turned off.
    QProcess byHand;
    byHand.setProcessChannelMode(QProcess::MergedChannels);
    byHand.start(program, {QStringLiteral("--stay")});
    ASSERT_TRUE(byHand.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return StayLock::heldElsewhere(dir.path()); }, 20000));
    clickSwitch(); // on: one runs already, none is started
    QTest::qWait(1000);
    EXPECT_EQ(byHand.state(), QProcess::Running);
    clickSwitch(); // off
    EXPECT_TRUE(byHand.waitForFinished(20000));
    EXPECT_EQ(byHand.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(byHand.exitCode(), 0);
    EXPECT_TRUE(byHand.readAll().contains("the reminder at login was turned off")) << "not ended by a signal";
}

// Entries the desktop cannot start the reminder from: a named pipe (which would hold a reader for ever) and a link
// to /dev/null (a common way to switch an entry off). The window shows, and says so.
TEST_F(RemindPageTest, AnEntryThatStartsNothingIsSaidSo)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(userEntry()).constData(), 0600), 0);
    window().tabs().setCurrentIndex(1);
    EXPECT_FALSE(switchedOn());
    EXPECT_TRUE(
        named<QLabel>(QStringLiteral("Login reminder state"))->text().contains(QLatin1String("not a plain file")));
}

TEST_F(RemindPageTest, AnEntryLinkedToNothingIsOff)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), userEntry()));
    window().tabs().setCurrentIndex(1);
    EXPECT_FALSE(switchedOn());
    EXPECT_FALSE(named<QLabel>(QStringLiteral("Login reminder state"))->text().contains(QLatin1String("next login")));
}

TEST_F(RemindPageTest, ListsWhatIsDue)
{
    const QDate today = QDate::currentDate();
    const QDate soon = today.addDays(3);
    writeGuardedData(makeRecord("Ada Brown", soon.month(), soon.day(), 0, "Birthday").toLine());
    window().tabs().setCurrentIndex(1);
    click(QStringLiteral("Show what is due"));
    QListWidget *due = named<QListWidget>(QStringLiteral("Reminders due"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return due->count() > 0; }, 10000));
    EXPECT_TRUE(due->item(0)->text().startsWith(QLatin1String("in 3 days, ")));
    EXPECT_TRUE(due->item(0)->text().endsWith(QLatin1String("Ada Brown - Birthday")))
        << due->item(0)->text().toStdString();
}

} // namespace
