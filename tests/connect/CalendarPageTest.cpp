// The calendar file chosen in the window: written now, its option given to the login reminder, its address copied;
// and taken back.
#include "connect/ConnectFixture.h"
#include "remind/LoginReminder.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace {

// Adds nothing to ConnectFixture; the name only groups these tests.
class CalendarPageTest : public ConnectFixture
{
};

TEST_F(CalendarPageTest, KeepsTheFileChosenThroughTheLoginReminder)
{
    // One record, so the written calendar holds an event whose summary can be checked below.
    writeGuardedData(makeRecord("Ada Brown", 3, 14, 1950, "Birthday").toLine());
    // The system's entry for the login reminder; keeping a file must write a user entry that
    // appends --ics and the quoted path to this same command.
    writeBytes(systemEntry(), "[Desktop Entry]\nType=Application\nExec=almanook_remind --stay\n");
    window().tabs().setCurrentIndex(2);
    const QString calendar = home(QStringLiteral("my calendars/birthdays.ics"));
    // The folder's name holds a space, which comes back as %20 in the copied address.
    QDir().mkpath(home(QStringLiteral("my calendars")));

    QLineEdit *file = named<QLineEdit>(QStringLiteral("Calendar file"));
    ASSERT_NE(file, nullptr);
    file->setFocus();
    QTest::keyClicks(file, calendar);
    click(QStringLiteral("Keep this calendar file"));
    QLabel *status = named<QLabel>(QStringLiteral("Calendar file status"));
    // The write may finish later, so the label is polled for up to ten seconds, and its text is
    // printed if it never changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().contains(QLatin1String("keeps it current")); }, 10000))
        << status->text().toStdString();
    const QByteArray written = readBytes(calendar);
    EXPECT_TRUE(written.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(written.contains("SUMMARY:Ada Brown - Birthday"));
    EXPECT_EQ(readBytes(userEntry()),
              "[Desktop Entry]\nType=Application\nExec=almanook_remind --stay --ics \"" + calendar.toUtf8() + "\"\n");

    click(QStringLiteral("Copy the calendar file's address"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("file://") + QString(calendar).replace(QLatin1Char(' '), QStringLiteral("%20")));

    click(QStringLiteral("Stop keeping the calendar file"));
    // Taking the file back restores the original command, but the calendar already written stays
    // on disk.
    EXPECT_EQ(readBytes(userEntry()), "[Desktop Entry]\nType=Application\nExec=almanook_remind --stay\n");
    EXPECT_TRUE(QFile::exists(calendar));
}

// A file of the user's that is no calendar is replaced only when the user says yes.
TEST_F(CalendarPageTest, AsksBeforeReplacingAFileThatIsNoCalendar)
{
    writeGuardedData(makeRecord("Ada Brown", 3, 14, 1950, "Birthday").toLine());
    const QString notes = home(QStringLiteral("notes.ics"));
    writeBytes(notes, "my own notes\n");
    window().tabs().setCurrentIndex(2);
    QLineEdit *file = named<QLineEdit>(QStringLiteral("Calendar file"));
    file->setFocus();
    QTest::keyClicks(file, notes);
    // No first, then Yes, for the same typed name: the second click must ask again because the
    // file is still not a calendar.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        bool asked = false;
        // click() returns only after the modal box closes, so a timer set beforehand answers it
        // from inside the box's own event loop.
        QTimer::singleShot(100, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = true;
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        click(QStringLiteral("Keep this calendar file"));
        EXPECT_TRUE(asked);
        if (answer == QMessageBox::No) {
            // There is nothing to wait for after No, so a fixed pause gives any wrongly started
            // write time to show.
            QTest::qWait(300);
            EXPECT_EQ(readBytes(notes), "my own notes\n");
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(notes).startsWith("BEGIN:VCALENDAR"); }, 10000));
        }
    }
}

TEST_F(CalendarPageTest, RefusesTheRecordsOwnFile)
{
    writeGuardedData(makeRecord("Ada Brown", 3, 14, 1950, "Birthday").toLine());
    // Kept byte for byte to show that the refusal left the records unchanged.
    const QByteArray before = readBytes(data());
    window().tabs().setCurrentIndex(2);
    QLineEdit *file = named<QLineEdit>(QStringLiteral("Calendar file"));
    file->setFocus();
    QTest::keyClicks(file, data());
    click(QStringLiteral("Keep this calendar file"));
    QLabel *status = named<QLabel>(QStringLiteral("Calendar file status"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text().contains(QLatin1String("records' own file")); }, 10000))
        << status->text().toStdString();
    EXPECT_EQ(readBytes(data()), before);
    EXPECT_FALSE(QFile::exists(userEntry()));
}

} // namespace
