/*
 * Tests what the program does when its data file is damaged. The read protocol is run on a damaged
 * file, and report() is expected to end the program after a single message. With a backup present,
 * the backup's bytes replace the data file and the damaged bytes are kept as
 * reminder_data.damaged. Without a backup, the message leaves out the restore sentence and the
 * data file stays as it was.
 */
#include "ShellFixture.h"

#include "store/ReminderRecord.h"

#include <QFile>

namespace {

class Recovery : public ShellFixture
{
protected:
    // An ASSERT failure here returns from this helper only; the calling test still goes on.
    void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that can't be opened reads as an empty array, so a missing file compares equal to
        // empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    DataFileProtocols::Outcome listRecords()
    {
        // The callback should never run, because a damaged file must yield no listed records.
        return program.protocols.runReadProtocol([](int) { ADD_FAILURE() << "a damaged file was listed"; });
    }
};

// A single line that the tests depend on the read protocol rejecting as damaged.
const QByteArray Damaged = "\"Ada\",3,14\r\n";

TEST_F(Recovery, TellsRestoresTheBackupAndEnds)
{
    ASSERT_TRUE(program.start());
    ReminderRecord kept;
    kept.setNameBytes("Kept");
    write(program.store.dataFilePath(), Damaged);
    write(program.store.backupFilePath(), kept.toLine());

    // The outcome is passed straight to report(), with no window given as its second argument.
    EXPECT_EQ(program.report(listRecords(), nullptr), ProgramContext::Next::Ended);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0],
              (MessageBoxes::Request {
                  QStringLiteral("You have a corrupt data file!  No need to worry. I will use the back up file "
                                 "reminder_data.bak and copy it to reminder_data.rem. Please restart the Editor and "
                                 "'Print to the screen all records,' and check to see if you need to reenter any "
                                 "records that might have been lost from a previous editing session."),
                  QStringLiteral("Fix in Progress!!!"),
                  MessageBoxes::Icon::Exclamation,
                  {MessageBoxes::Button::Ok},
                  MessageBoxes::Button::Ok}));
    EXPECT_EQ(read(program.store.dataFilePath()), kept.toLine());
    EXPECT_EQ(read(dir.filePath(QStringLiteral("reminder_data.damaged"))), Damaged);
    // ended counts endProcess calls, so 1 means the program ended exactly once.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(visibleWindows().isEmpty());
}

TEST_F(Recovery, WithoutABackupSaysSoAndLeavesTheFile)
{
    ASSERT_TRUE(program.start());
    write(program.store.dataFilePath(), Damaged);

    EXPECT_EQ(program.report(listRecords(), nullptr), ProgramContext::Next::Ended);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Fix in Progress!!!"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("You have a corrupt data file!  ")));
    EXPECT_FALSE(messages.shown[0].text.contains(QStringLiteral("I will use the back up")));
    EXPECT_EQ(read(program.store.dataFilePath()), Damaged);
    EXPECT_EQ(ended, 1);
}

} // namespace
