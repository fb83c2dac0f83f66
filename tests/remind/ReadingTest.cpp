/*
 * Tests that the reminder reads its data file from a folder as the editor would, and that reading
 * leaves the folder untouched. Each parameterized case writes a file (or none) and runs
 * DueRule::readFolder and DueRule::reportFolder, expecting a status, report lines and notes. It
 * then compares a FolderState snapshot from before and after the read. The same bytes are also
 * passed through RecordStore::countIn and then loadFrom, and must give what DueRule::readBytes
 * gives. Two further tests cover a file with more than RecordStore::MaxRecords records, and a data
 * file name taken by a folder, which must throw StoreError.
 */
#include "support/StoreTestSupport.h"

#include "duerule/DueRule.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

// Named: the sanitizer build compiles a test binary's files as one, where another file's helpers are seen.
namespace reading_test {

using CountStatus = RecordStore::CountStatus;

// A fixed today keeps the relative wording stable: with 1 June 2026, Ann's line reads "Tomorrow"
// and Bob's reads "in 2 days".
const QDate Today(2026, 6, 1);

// Whole record lines, as makeRecord serializes them; the cases join, cut and interleave these
// bytes to build each file.
const QByteArray Ann = makeRecord("Ann", 6, 2, 0, "Birthday", -1, false).toLine();
const QByteArray Bob = makeRecord("Bob", 6, 3, 0, "Birthday", -1, false).toLine();
const QString AnnLine = QStringLiteral("Tomorrow, Tuesday 2 June 2026: Ann - Birthday");
const QString BobLine = QStringLiteral("in 2 days, Wednesday 3 June 2026: Bob - Birthday");
// Expected for both the Damaged and the StoppedEarly case: any status other than Complete adds
// this note.
const QString CutShort = QStringLiteral("reminder_data.rem needs the editor's attention: it could not be read to its "
                                        "end, and only the records before that point are reminded of.");

struct ReadCase
{
    const char *what;
    // When no bytes are given, no data file is written, so the folder stays empty.
    std::optional<QByteArray> bytes; // none: no file
    bool missingOrEmpty;
    CountStatus status;
    QStringList lines;
    QStringList notes;
};

// Lets gtest name a failing case by its description instead of printing the raw bytes.
void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.what;
}

// Everything about the folder that reading could change: the names in it and, for each, the bytes, the
// modification time and the permission bits.
struct FolderState
{
    struct Entry
    {
        QString name;
        QByteArray bytes;
        QDateTime modified;
        QFile::Permissions permissions;
        bool operator==(const Entry &) const = default;
    };
    std::vector<Entry> entries;
    bool operator==(const FolderState &) const = default;
};

FolderState stateOf(const QString &folder)
{
    FolderState state;
    const QDir dir(folder);
    // Hidden and system entries are included and sorted by name, so two snapshots are equal only
    // if the same names appear in the same order with the same contents. Directories get empty
    // bytes.
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        state.entries.push_back({info.fileName(), info.isFile() ? readBytes(info.filePath()) : QByteArray(),
                                 info.lastModified(), info.permissions()});
    }
    return state;
}

class ReadingTheFolder : public ::testing::TestWithParam<ReadCase>
{
protected:
    QTemporaryDir dir;
};

TEST_P(ReadingTheFolder, RemindsFromWhatItCouldReadAndChangesNothing)
{
    const ReadCase &c = GetParam();
    const QString data = QDir(dir.path()).filePath(RecordStore::DataFileName);
    if (c.bytes) {
        writeBytes(data, *c.bytes);
        // Guarded as the editor leaves it, and dated in the past, so that a rewrite shows in the time.
        setWritable(data, false);
        // The file is opened only to set its modification time; setFileTime works on an open file.
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
    }
    // Taken after setup, so only what reading does is compared at the end.
    const FolderState before = stateOf(dir.path());

    const DueRule::FileRecords file = DueRule::readFolder(dir.path());
    EXPECT_EQ(file.missingOrEmpty, c.missingOrEmpty);
    EXPECT_EQ(file.status, c.status);
    // needsAttention is expected exactly when the status is not Complete.
    EXPECT_EQ(file.needsAttention(), c.status != CountStatus::Complete);
    // A second, independent read of the folder; the report is built from it with Today and an
    // empty third argument.
    const DueRule::Report report = DueRule::reportFolder(dir.path(), Today, {});
    EXPECT_EQ(report.lines, c.lines);
    EXPECT_EQ(report.notes, c.notes);

    EXPECT_EQ(stateOf(dir.path()), before);
}

// The reminder reads in one pass what the editor counts and then loads: the same records and the same outcome.
void expectReadAsTheEditorReads(const QByteArray &bytes)
{
    // The editor's two passes: countIn fills count and gives the status, and the array is sized to
    // that count before loadFrom fills it. readBytes must give the same status and the same
    // records, in the same order.
    qint16 count = 0;
    const CountStatus status = RecordStore::countIn(bytes, count).status;
    RecordArray loaded;
    loaded.resize(count);
    RecordStore::loadFrom(bytes, loaded);

    const DueRule::FileRecords file = DueRule::readBytes(bytes);
    EXPECT_EQ(file.status, status);
    EXPECT_TRUE(std::equal(file.records.begin(), file.records.end(), loaded.begin(), loaded.end()));
}

TEST_P(ReadingTheFolder, ReadsWhatTheEditorsCountAndLoadRead)
{
    // The no-file case is checked as empty bytes.
    expectReadAsTheEditorReads(GetParam().bytes.value_or(QByteArray()));
}

// Truncating Bob to its first 20 bytes gives Damaged with only Ann kept. With an unreadable line
// between Ann and Bob, reading stops there (StoppedEarly), and Bob is not reported even though his
// own line is sound.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReadingTheFolder,
    ::testing::Values(
        ReadCase {"no file: nothing is due", std::nullopt, true, CountStatus::Complete, {}, {}},
        ReadCase {"an empty file: nothing is due", QByteArray(), true, CountStatus::Complete, {}, {}},
        ReadCase {"a sound file", Ann + Bob, false, CountStatus::Complete, {AnnLine, BobLine}, {}},
        ReadCase {
            "a file that ends inside a record", Ann + Bob.left(20), false, CountStatus::Damaged, {AnnLine}, {CutShort}},
        ReadCase {"a file with an unreadable remainder",
                  Ann + "\"Bad\",abc,1,0,\"Birthday\",-1,#TRUE#\r\n" + Bob,
                  false,
                  CountStatus::StoppedEarly,
                  {AnnLine},
                  {CutShort}}));

TEST(ReadingTooMany, RemindsFromTheFirstRecordsTheEditorHandles)
{
    QTemporaryDir dir;
    const QByteArray filler = makeRecord("Filler", 1, 1, 0, "Birthday", -1, false).toLine();
    // MaxRecords minus one fillers plus Ann make exactly MaxRecords records, so Ann is the last
    // one kept and Bob is one too many.
    writeBytes(QDir(dir.path()).filePath(RecordStore::DataFileName),
               filler.repeated(RecordStore::MaxRecords - 1) + Ann + Bob);
    const DueRule::FileRecords file = DueRule::readFolder(dir.path());
    expectReadAsTheEditorReads(readBytes(QDir(dir.path()).filePath(RecordStore::DataFileName)));
    EXPECT_EQ(file.status, CountStatus::TooMany);
    EXPECT_EQ(file.records.count(), RecordStore::MaxRecords);
    // The report is built from the already-read records; the fillers, dated 1 January, produce no
    // line as of Today.
    const DueRule::Report report = DueRule::report(file, Today, {});
    EXPECT_EQ(report.lines, QStringList {AnnLine});
    EXPECT_EQ(report.notes,
              QStringList {"reminder_data.rem needs the editor's attention: it holds more than 32767 "
                           "records, and only the first 32767 are reminded of."});
}

TEST(ReadingUnreadable, ThrowsWhenTheFileExistsButCannotBeRead)
{
    QTemporaryDir dir;
    // A folder of the data file's name cannot be read as a file, whatever the rights of the user running this.
    ASSERT_TRUE(QDir(dir.path()).mkdir(RecordStore::DataFileName));
    const FolderState before = stateOf(dir.path());
    EXPECT_THROW(DueRule::readFolder(dir.path()), StoreError);
    // A failed read must leave the folder unchanged too.
    EXPECT_EQ(stateOf(dir.path()), before);
}

} // namespace reading_test
