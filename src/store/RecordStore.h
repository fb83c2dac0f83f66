#pragma once

#include "store/DataFileReader.h"
#include "store/FileLayer.h"
#include "store/RecordArray.h"
#include "store/ReminderRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

// The records of the data file and every operation on the data file and its backup. Everything takes the
// program's folder as given, so tests work in a temporary folder. The protocols that order these operations
// for the windows are in DataFileProtocols. The names, the most records and the reading rule are the reader's,
// which the programs that only read the data file use alone.
class RecordStore : public DataFileReader
{
public:
    static const QString BackupFileName; // "reminder_data.bak"
    static const QString DamagedFileName; // "reminder_data.damaged", then ".2", ".3", ...

    // The file layer defaults to the real file system.
    explicit RecordStore(const QString &appDir, std::shared_ptr<FileLayer> files = {});

    // The program-wide values: true is -1, false 0.
    RecordArray RecordTable;
    ReminderRecord ScratchRecord;
    ReminderRecord SwapRecord;
    qint16 BackupPending = 0;

    // Reads the data file into the store's reading buffer and adds its complete records to `count`, which never
    // goes past MaxRecords; a missing file leaves it as it was. Throws StoreError when the file exists but
    // cannot be read.
    CountStatus CountRecords(qint16 &count);
    // Fills RecordTable, which the caller has sized to the count, from the file as the last CountRecords read it:
    // the file is read once for both.
    void LoadRecords();
    // What the last CountRecords found, and the bytes it read (none when there was no file).
    const CountSummary &lastCount() const { return m_lastCount; }
    const std::optional<QByteArray> &countedFile() const { return m_countedFile; }
    // Hands the bytes over to be changed; LoadRecords has nothing to load from until the next count.
    std::optional<QByteArray> takeCountedFile();

    // Writes RecordTable(1..count) as the new data file; the old one becomes the backup, or `newBackup` does
    // when given (see ReplaceDataFile). When the first `backupFromDataFile` bytes of `newBackup` are the whole
    // data file as it is (the add: the file with the new line after it), the old file itself may become the
    // backup and gain only the rest.
    void SaveRecords(qint16 count, const QByteArray *newBackup = nullptr, qsizetype backupFromDataFile = 0);
    // Writes every record of RecordTable(1..index) but entry intListBoxIndex, unsorted, the same way.
    void SaveAllButOne(qint16 intListBoxIndex, qint16 index);
    // Stable ascending order of the day of the year.
    void SortRecordsByDate(qint16 count);
    // `name` is a file name with or without a leading backslash; a folder of that name does not count.
    bool FileExistsInAppDir(const QString &name);
    // The rotation: the written and flushed `newDataFile` takes the data file's name and the old data file
    // the backup's (or `newBackupFile` does, when given), each name holding a complete file at every moment.
    void ReplaceDataFile(const QString &newDataFile, const QString &newBackupFile = {});

    struct Recovery
    {
        bool restored = false;
        QString damagedCopy; // where the damaged file was kept, when it was
    };
    // Keeps the damaged data file under a name of its own, then puts the backup in its place.
    Recovery RestoreBackup();
    // The recovery's message, true to whether a backup exists to restore.
    QString damagedFileMessage();

    // Building blocks of CountRecords, LoadRecords and the protocols.
    std::optional<QByteArray> readDataFile();
    // The format has no escape for a double quote: a record holding one cannot be written.
    static bool storable(const ReminderRecord &record);
    // Writes `newData` as the data file; the backup becomes the old data file, or `newBackup` when given (see
    // SaveRecords for `backupFromDataFile`).
    void commitDataFile(const QByteArray &newData, const QByteArray *newBackup = nullptr,
                        qsizetype backupFromDataFile = 0);
    // The first copy of a run: `bytes` (the data file's) become the backup in one step.
    void writeBackupCopy(const QByteArray &bytes);
    // Throws, before anything is written, when the data file or the back up belongs to another user: the files a
    // change writes would be the user's own, and the records' owner could no longer change them. The super-user
    // writes them for their owner.
    void checkOwnersKept();
    // What went wrong after a write was complete (a folder that could not be flushed, say): nothing is lost,
    // but the user should hear of it.
    QStringList takeWarnings();
    // Leftovers of an interrupted write go before a new one starts.
    void removeTemporaryFiles();

    QString dataFilePath() const;
    QString backupFilePath() const;
    FileLayer &files() { return *m_files; }

private:
    QString path(const QString &name) const;
    // The file that a write to `name` replaces (through its symbolic links).
    QString target(const QString &name);
    QString writeTemporary(const QString &forTarget, const QByteArray &bytes,
                           std::optional<FileLayer::Attributes> attributes);
    // The permissions and owner of a file written to replace `model` (see RecordStore.cpp); none when there is no
    // such file and nothing to keep.
    std::optional<FileLayer::Attributes> attributesAfter(const QString &model);
    QString temporaryNameFor(const QString &target);
    // A second name for `file` beside `forTarget`, put in `name` when Linked; NameTaken when no free name was found.
    FileLayer::LinkResult linkAside(const QString &file, const QString &forTarget, QString &name);
    void syncFolders(const QStringList &targets);
    // Temporary files of a failed write (empty names are none).
    void removeLeftovers(std::initializer_list<QString> temporaries) noexcept;
    // A written temporary file takes its name, or goes when it cannot.
    void renameOrRemove(const QString &temporary, const QString &to);
    // Once every name holds a complete file nothing is lost whatever fails: the flush of the folders of `written`,
    // and `writableBackup` made writable again, end in a warning, not a failure.
    void flushAsWarning(const QStringList &written, const QString &writableBackup = {});
    // A second name for the backup before a rotation replaces it (empty when there is none), and putting it back
    // when the new data file cannot take its name.
    QString keepBackupAside(const QString &backup);
    void putBackupBack(const QString &aside, const QString &backup) noexcept;
    bool rotateByAppending(const QByteArray &newData, const QByteArray &newBackup, qsizetype fromDataFile);
    bool rollBackAppend(const QString &oldData, qsizetype fromDataFile, const QString &data) noexcept;

    QString m_appDir;
    std::shared_ptr<FileLayer> m_files;
    int m_temporaryCounter = 0;
    QStringList m_warnings;
    QByteArray m_lines; // kept between saves: a large file is written without fresh memory
    std::optional<QByteArray> m_countedFile;
    CountSummary m_lastCount;
    // Kept between sorts, as m_lines between saves.
    std::vector<int> m_sortKeys;
    std::vector<int> m_sortStarts;
    std::vector<ReminderRecord> m_sorted;
};
