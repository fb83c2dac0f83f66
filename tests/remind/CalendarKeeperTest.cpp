#include "support/StoreTestSupport.h"

#include "remind/CalendarFile.h"
#include "remind/CalendarKeeper.h"
#include "remind/RemindProgram.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FixedClock : public Clock
{
public:
    QDate today() const override { return date; }
    QDate date;
};

// Runs the event loop until `done` or the time is up.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void runEventsFor(int ms)
{
    waitFor([] { return false; }, ms);
}

const QDateTime LongAgo(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);

QDateTime modified(const QString &path)
{
    return QFileInfo(path).lastModified().toUTC();
}

// Makes the calendar look old, so that any rewrite shows in its time.
void age(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(LongAgo, QFileDevice::FileModificationTime));
}

// The staying reminder of a program folder, in this process on a clock of the test's own, keeping a calendar file
// in a folder of its own.
class KeptCalendar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        QObject::connect(&keeper, &CalendarKeeper::updated, [this](bool changed) { updates.push_back(changed); });
    }

    // Where the data file really is: the program folder, or the folder its link leads to.
    QString dataFolder() const { return linked ? elsewhere.path() : program.path(); }
    QString dataFile() const { return QDir(dataFolder()).filePath(RecordStore::DataFileName); }

    void linkDataFile()
    {
        linked = true;
        ASSERT_TRUE(QFile::link(dataFile(), QDir(program.path()).filePath(RecordStore::DataFileName)));
    }

    // As the editor writes a new data file: in full beside it, the old one linked to the backup's name, then the
    // new one renamed over it. The old file lives on as the backup.
    void replaceRecords(std::initializer_list<ReminderRecord> records)
    {
        const QDir folder(dataFolder());
        const QString fresh = folder.filePath(QStringLiteral("reminder_data.new"));
        const QString backup = folder.filePath(QStringLiteral("reminder_data.bak"));
        writeBytes(fresh, linesOf(records));
        QFile::remove(backup);
        if (QFile::exists(dataFile())) {
            ASSERT_EQ(::link(QFile::encodeName(dataFile()).constData(), QFile::encodeName(backup).constData()), 0);
        }
        ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(dataFile()).constData()), 0);
    }

    QByteArray calendar() const { return readBytes(calendarFile); }

    void start(QDate today)
    {
        clock.date = today;
        staying = RemindProgram::stayingReminder(clock, reminding, std::chrono::hours(1), &keeper);
        staying->start();
    }

    // A new date, as the staying reminder's next look at the clock finds it.
    void newDate(QDate today)
    {
        clock.date = today;
        staying->check();
    }

    QTemporaryDir program;
    QTemporaryDir elsewhere;
    QTemporaryDir calendars;
    bool linked = false;
    QString calendarFile = calendars.filePath(QStringLiteral("almanook.ics"));
    QString out;
    QString err;
    QTextStream outStream {&out};
    QTextStream errStream {&err};
    RemindProgram::Reminding reminding {program.path(), outStream, errStream, nullptr};
    CalendarKeeper keeper {program.path(), calendarFile, QStringLiteral("1.0"), errStream};
    FixedClock clock;
    std::unique_ptr<StayingReminder> staying;
    std::vector<bool> updates;
};

class KeptCalendarOfAFolder
    : public KeptCalendar
    , public ::testing::WithParamInterface<bool>
{
};

TEST_P(KeptCalendarOfAFolder, IsWrittenAgainWithinTwoSecondsOfEachChangeOfTheDataFile)
{
    if (GetParam())
        linkDataFile();
    replaceRecords({makeRecord("Ann", 6, 2)});
    start(QDate(2026, 5, 20));
    EXPECT_TRUE(out.contains(QLatin1String("Ann - Birthday"))) << "it still reminds: " << out.toStdString();
    EXPECT_TRUE(calendar().contains("SUMMARY:Ann - Birthday")) << calendar().toStdString();

    // The editor's save: a new file renamed over the old one.
    QElapsedTimer timer;
    timer.start();
    replaceRecords({makeRecord("Ann", 6, 2), makeRecord("Bob", 7, 3)});
    EXPECT_TRUE(waitFor([this] { return calendar().contains("SUMMARY:Bob - Birthday"); }, 2000))
        << "not rewritten within two seconds of a rename over the data file";
    EXPECT_LT(timer.elapsed(), 2000);

    // The editor's add: a line appended to the data file itself.
    runEventsFor(400);
    timer.restart();
    QFile data(dataFile());
    ASSERT_TRUE(data.open(QIODevice::Append));
    ASSERT_GT(data.write(makeRecord("Cara", 8, 4).toLine()), 0);
    data.close();
    EXPECT_TRUE(waitFor([this] { return calendar().contains("SUMMARY:Cara - Birthday"); }, 2000))
        << "not rewritten within two seconds of an append to the data file";
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(calendar(), CalendarExport::ofFolder(program.path(), QDate(2026, 5, 20), QStringLiteral("1.0")).text);
    EXPECT_EQ(err, QString());
}

INSTANTIATE_TEST_SUITE_P(PlainOrLinked, KeptCalendarOfAFolder, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "DataFileIsALink" : "DataFileInTheFolder"; });

// A link whose file is not there yet (a synchronised folder that has not caught up, say): only the folder it leads
// to shows the file's arrival, as there is no file to watch.
TEST_F(KeptCalendar, IsWrittenWhenTheFileALinkedDataFileLeadsToArrives)
{
    linkDataFile();
    start(QDate(2026, 5, 20));
    EXPECT_FALSE(QFile::exists(calendarFile)) << "a calendar was written without a data file to read";
    replaceRecords({makeRecord("Ann", 6, 2)});
    ASSERT_TRUE(waitFor([this] { return QFile::exists(calendarFile); }, 2000))
        << "not written within two seconds of the linked file's arrival";
    EXPECT_TRUE(calendar().contains("SUMMARY:Ann - Birthday")) << calendar().toStdString();
}

TEST_F(KeptCalendar, IsLeftAloneWhenNothingInItChanges)
{
    replaceRecords({makeRecord("Ann", 6, 2), makeRecord("Fair", 12, 29, 2026, "Bake sale", 0)});
    start(QDate(2026, 5, 20));
    const QByteArray first = calendar();
    ASSERT_TRUE(first.contains("SUMMARY:Fair - Bake sale"));
    age(calendarFile);
    updates.clear();

    // Another file in the folder, and a new day of the same year: made again, the same bytes, not written.
    writeBytes(QDir(program.path()).filePath(QStringLiteral("notes.txt")), "x");
    ASSERT_TRUE(waitFor([this] { return !updates.empty(); }, 2000)) << "the change in the folder was not seen";
    newDate(QDate(2026, 5, 21));
    newDate(QDate(2026, 12, 31));
    EXPECT_EQ(updates, (std::vector<bool> {false, false, false}));
    EXPECT_EQ(modified(calendarFile), LongAgo);
    EXPECT_EQ(calendar(), first);

    // The new year turns the one-time record of the old one into a yearly reminder with its mark.
    newDate(QDate(2027, 1, 1));
    EXPECT_EQ(updates.back(), true);
    EXPECT_NE(modified(calendarFile), LongAgo);
    EXPECT_TRUE(calendar().contains("one time only")) << calendar().toStdString();
    EXPECT_EQ(calendar(), CalendarExport::ofFolder(program.path(), QDate(2027, 1, 1), QStringLiteral("1.0")).text);
}

TEST_F(KeptCalendar, ALinkAtTheCalendarIsWrittenThroughAndKeepsItsFileMode)
{
    const QString target = elsewhere.filePath(QStringLiteral("synced.ics"));
    writeBytes(target, "old");
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    const QFile::Permissions mode = QFile::permissions(target);
    ASSERT_TRUE(QFile::link(target, calendarFile));
    replaceRecords({makeRecord("Ann", 6, 2)});
    start(QDate(2026, 5, 20));
    EXPECT_TRUE(QFileInfo(calendarFile).isSymLink());
    EXPECT_TRUE(readBytes(target).contains("SUMMARY:Ann - Birthday"));
    EXPECT_EQ(QFile::permissions(target), mode);
}

TEST_F(KeptCalendar, AFileThatCannotBeWrittenIsSaidOnceAndTheReminderStays)
{
    calendarFile = calendars.filePath(QStringLiteral("no such folder/almanook.ics"));
    CalendarKeeper elsewhereKeeper {program.path(), calendarFile, QStringLiteral("1.0"), errStream};
    replaceRecords({makeRecord("Ann", 6, 2)});
    clock.date = QDate(2026, 5, 20);
    staying = RemindProgram::stayingReminder(clock, reminding, std::chrono::hours(1), &elsewhereKeeper);
    staying->start();
    newDate(QDate(2026, 5, 21));
    EXPECT_EQ(err.count(QLatin1String("could not be written")), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir::toNativeSeparators(calendarFile))) << err.toStdString();
    EXPECT_EQ(out.count(QLatin1String("Ann - Birthday")), 2) << out.toStdString();
}

// A data file that goes away (its folder renamed, a drive not there) is no calendar without events: the calendar
// stays as it was, said once, and is written again once the data file is back.
TEST_F(KeptCalendar, ADataFileThatGoesAwayLeavesTheCalendarUntilItIsBack)
{
    const QString folder = program.filePath(QStringLiteral("records"));
    const QString away = program.filePath(QStringLiteral("records.away"));
    ASSERT_TRUE(QDir().mkdir(folder));
    writeBytes(QDir(folder).filePath(RecordStore::DataFileName), linesOf({makeRecord("Ann", 6, 2)}));
    CalendarKeeper kept {folder, calendarFile, QStringLiteral("1.0"), errStream};
    int written = 0;
    QObject::connect(&kept, &CalendarKeeper::updated, [&](bool changed) { written += changed ? 1 : 0; });
    kept.setToday(QDate(2026, 5, 20));
    ASSERT_EQ(written, 1) << err.toStdString();
    const QByteArray withAnn = calendar();
    ASSERT_TRUE(withAnn.contains("SUMMARY:Ann - Birthday"));

    // Seen by the watch alone, and said once, whatever else wakes the keeper.
    ASSERT_TRUE(QDir().rename(folder, away));
    EXPECT_TRUE(waitFor([&] { return err.contains(QLatin1String("is not there")); }, 5000)) << err.toStdString();
    kept.setToday(QDate(2026, 5, 21));
    EXPECT_EQ(calendar(), withAnn);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(err.count(QLatin1String("is not there")), 1) << err.toStdString();

    // A new folder in its place, with a data file of its own (as an import makes it).
    ASSERT_TRUE(QDir().mkdir(folder));
    writeBytes(QDir(folder).filePath(RecordStore::DataFileName),
               linesOf({makeRecord("Ann", 6, 2), makeRecord("Bob", 7, 3)}));
    EXPECT_TRUE(waitFor([&] { return written == 2; }, 5000)) << "not written again once a data file was back";
    EXPECT_TRUE(calendar().contains("SUMMARY:Bob - Birthday"));
    EXPECT_EQ(err.count(QLatin1String("is not there")), 1) << err.toStdString();
}

} // namespace
