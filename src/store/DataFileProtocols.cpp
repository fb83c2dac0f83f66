#include "store/DataFileProtocols.h"

#include "store/StoreError.h"
#include "store/StoreLog.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <utility>

const QString DataFileProtocols::NoEntriesMessage = QStringLiteral("There are no entries on file!");

namespace {

using Outcome = DataFileProtocols::Outcome;
using CountStatus = RecordStore::CountStatus;

Outcome failed(const QString &message)
{
    return {Outcome::Failed, message};
}

Outcome notRead(const StoreError &error)
{
    return failed(error.message() + QStringLiteral(" The records were not read."));
}

Outcome nothingSaved(const StoreError &error, bool dataFileExists, qint64 dataFileSize)
{
    // A change writes the new file in full beside the old one, and the back up beside that.
    const QString room = error.systemError() == ENOSPC
        ? QStringLiteral(" A change needs free room of about twice the data file (%1).")
              .arg(QLocale().formattedDataSize(std::max<qint64>(2 * dataFileSize, 1024)))
        : QString();
    return failed(error.message() + room
                  + (dataFileExists ? QStringLiteral(
                         " Nothing was saved: reminder_data.rem still holds your records as they were.")
                                    : QStringLiteral(" Nothing was saved.")));
}

Outcome changedElsewhere()
{
    return {Outcome::ChangedElsewhere,
            QStringLiteral("The data file reminder_data.rem was changed by another program after its records "
                           "were listed. Nothing was changed. Please choose the record again.")};
}

// Where the unreadable line is, told by the records before it.
QString whereUnreadable(int count)
{
    if (count == 0)
        return QStringLiteral("before any record could be read");
    if (count == 1)
        return QStringLiteral("after its first record");
    return QStringLiteral("after its first %1 records").arg(count);
}

// What a read command says before it shows the records it could read.
QString unreadableNotice(int count)
{
    return QStringLiteral("The data file reminder_data.rem holds a line that cannot be read %1. Changes are refused "
                          "until the file is mended, so that no record is lost, and the back up was left as it was. "
                          "Please check the file with a text editor.")
        .arg(whereUnreadable(count));
}

QString tooManyNotice()
{
    return QStringLiteral("The data file reminder_data.rem holds more records than the Editor can handle. Only the "
                          "first %1 are shown, and changes are refused, so that no record is lost.")
        .arg(RecordStore::MaxRecords);
}

Outcome unreadableLine(int count, bool changes)
{
    return failed(QStringLiteral("The data file reminder_data.rem holds a line that cannot be read %1. %2, so that no "
                                 "record is lost. Please check the file with a text editor.")
                      .arg(whereUnreadable(count),
                           changes ? QStringLiteral("Nothing was saved") : QStringLiteral("Nothing was changed")));
}

Outcome tooMany(bool changes)
{
    return failed(QStringLiteral("The data file reminder_data.rem holds more records than the Editor can handle (%1 at "
                                 "most). %2, so that no record is lost.")
                      .arg(RecordStore::MaxRecords)
                      .arg(changes ? QStringLiteral("Nothing was saved") : QStringLiteral("Nothing was changed")));
}

Outcome fileFull()
{
    return failed(QStringLiteral("The data file already holds %1 records, the most it can hold. Please delete a "
                                 "record before you add another.")
                      .arg(RecordStore::MaxRecords));
}

Outcome damagedForImport()
{
    return failed(QStringLiteral("The data file reminder_data.rem is damaged: it ends inside a record. Nothing was "
                                 "saved. Please start the editor, which puts the back up in its place, then import "
                                 "again."));
}

Outcome importTooLarge(int count, int added)
{
    return failed(QStringLiteral("The data file holds %1 records, and with the %2 to add it would hold more than the "
                                 "%3 it can hold. Nothing was saved.")
                      .arg(count)
                      .arg(added)
                      .arg(RecordStore::MaxRecords));
}

Outcome changedDuringImport()
{
    return failed(QStringLiteral("The data file reminder_data.rem was changed by another program while the import "
                                 "waited. Nothing was saved: please import again."));
}

const QString Unstorable = QStringLiteral("A name or an event cannot hold a double quote (\").");

bool endsWithLineEnd(QByteArrayView bytes)
{
    return !bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

// The guard is the data file's: a file that no record could be read from (whatever a link leads to, say) is
// none, and keeps its permissions. A file that could not be read at all never gets this far.
bool readAsDataFile(CountStatus status, int count)
{
    return status != CountStatus::StoppedEarly || count > 0;
}

} // namespace

// The read-only guard of one command: lifted once the file has been read as a data file, set again at the end,
// and put back as it was when the command fails, so that a failure leaves the file as it found it.
class DataFileProtocols::Guard
{
public:
    explicit Guard(RecordStore &store)
        : m_files(store.files())
        , m_path(store.dataFilePath())
    {
    }

    void unguard()
    {
        if (m_files.kind(m_path) != FileLayer::Kind::File)
            return;
        m_unguarded = true;
        m_wasWritable = m_files.isWritable(m_path);
        m_files.setWritable(m_path, true);
    }

    void guard()
    {
        if (m_files.kind(m_path) == FileLayer::Kind::File)
            m_files.setWritable(m_path, false);
    }

    // Damage ends the program at the count, with the guard lifted and never set again: the damaged file stays
    // writable, for the user to mend when no back up replaces it. The recovery only links and renames, so a guard
    // that cannot be lifted does not stop it.
    void unguardDamaged() noexcept
    {
        try {
            unguard();
        } catch (const StoreError &error) {
            qCInfo(lcStore) << "The read-only guard of the damaged data file could not be lifted:" << error.message();
        }
    }

    // Called while a failure is on its way to the user, which is the one to report.
    void restore() noexcept
    {
        try {
            if (m_unguarded && !m_wasWritable && m_files.kind(m_path) == FileLayer::Kind::File)
                m_files.setWritable(m_path, false);
        } catch (const StoreError &error) {
            qCInfo(lcStore) << "The read-only guard could not be put back:" << error.message();
        }
    }

private:
    FileLayer &m_files;
    QString m_path;
    bool m_unguarded = false;
    bool m_wasWritable = false;
};

DataFileProtocols::Outcome DataFileProtocols::damaged(Guard &guard)
{
    guard.unguardDamaged();
    return {Outcome::Damaged, {}};
}

std::optional<DataFileProtocols::Outcome> DataFileProtocols::refusal(CountStatus status, int count, bool changes,
                                                                     Guard &guard)
{
    // A change on a file that cannot be read to its end would drop the records after the unreadable line.
    switch (status) {
    case CountStatus::Complete:
        break;
    case CountStatus::Damaged:
        return damaged(guard);
    case CountStatus::StoppedEarly:
        return unreadableLine(count, changes);
    case CountStatus::TooMany:
        return tooMany(changes);
    }
    return std::nullopt;
}

DataFileProtocols::Outcome DataFileProtocols::finish(Guard &guard)
{
    QStringList warnings = m_store.takeWarnings();
    try {
        guard.guard();
    } catch (const StoreError &error) {
        warnings.append(error.message());
    }
    if (warnings.isEmpty())
        return {};
    return {Outcome::Done,
            QStringLiteral("Your records are safe, but something went wrong at the end: %1")
                .arg(warnings.join(QLatin1Char(' ')))};
}

DataFileProtocols::Outcome DataFileProtocols::runReadProtocol(const std::function<void(int)> &work,
                                                              const std::function<void(const QString &)> &noticeFirst)
{
    Guard guard(m_store);
    QStringList notices;
    const bool protectionNoted = m_protectionNoted, backupNoted = m_backupNoted;
    try {
        if (m_store.files().kind(m_store.dataFilePath()) == FileLayer::Kind::Missing)
            return {Outcome::NoEntries, NoEntriesMessage};
        qint16 count = 0;
        const auto status = m_store.CountRecords(count);
        if (status == CountStatus::Damaged)
            return damaged(guard);
        // Reading needs only read access: a protection or a back up that cannot be made is said once a run.
        if (readAsDataFile(status, count)) {
            try {
                guard.unguard();
            } catch (const StoreError &error) {
                noteOnce(m_protectionNoted, notices, error);
            }
        }
        if (status == CountStatus::StoppedEarly) {
            // The back up is the user's last good copy: bytes that cannot be read as records never replace it.
            notices.prepend(unreadableNotice(count));
        } else {
            if (status == CountStatus::TooMany)
                notices.prepend(tooManyNotice());
            if (m_store.BackupPending && m_store.countedFile()) {
                try {
                    m_store.writeBackupCopy(*m_store.countedFile());
                    m_store.BackupPending = 0;
                } catch (const StoreError &error) {
                    noteOnce(m_backupNoted, notices, error);
                }
            }
        }
        if (count == 0) {
            // An existing file without records stays writable, as the command found nothing to guard; one whose
            // bytes cannot be read is no "no entries", and was not touched.
            if (status != CountStatus::StoppedEarly) {
                // Nothing else is shown with "no entries": what could not be done is said by a later command.
                for (const QString &notice : std::as_const(notices))
                    qCInfo(lcStore) << "Left for a later command to say:" << notice;
                m_protectionNoted = protectionNoted;
                m_backupNoted = backupNoted;
                return {Outcome::NoEntries, NoEntriesMessage};
            }
            return failed(notices.join(QLatin1Char(' ')));
        }
        m_store.RecordTable.resize(count);
        m_store.LoadRecords();
        if (noticeFirst && !notices.isEmpty())
            noticeFirst(std::exchange(notices, {}).join(QLatin1Char(' ')));
        work(count);
        return finishReading(guard, notices);
    } catch (const StoreError &error) {
        guard.restore();
        // What went wrong first comes first.
        notices.append(notRead(error).message);
        return failed(notices.join(QLatin1Char(' ')));
    }
}

DataFileProtocols::Outcome DataFileProtocols::notSaved(const StoreError &error) noexcept
{
    bool exists = false;
    try {
        exists = m_store.files().kind(m_store.dataFilePath()) == FileLayer::Kind::File;
    } catch (const std::exception &cause) {
        qCInfo(lcStore) << "Cannot tell whether the data file exists:" << cause.what();
    }
    return nothingSaved(error, exists, QFileInfo(m_store.dataFilePath()).size());
}

void DataFileProtocols::noteOnce(bool &noted, QStringList &notices, const StoreError &error)
{
    if (noted) {
        qCInfo(lcStore) << "Said earlier in this run:" << error.message();
        return;
    }
    noted = true;
    notices.append(
        QStringLiteral("The records can be read, but not everything could be done: %1").arg(error.message()));
}

DataFileProtocols::Outcome DataFileProtocols::finishReading(Guard &guard, QStringList &notices)
{
    notices.append(m_store.takeWarnings());
    try {
        guard.guard();
    } catch (const StoreError &error) {
        noteOnce(m_protectionNoted, notices, error);
    }
    if (notices.isEmpty())
        return {};
    return {Outcome::Done, notices.join(QLatin1Char(' '))};
}

DataFileProtocols::Outcome DataFileProtocols::withPicked(int position, const ReminderRecord &picked, bool changes,
                                                         const std::function<void(qint16 count)> &step)
{
    Guard guard(m_store);
    QStringList notices;
    try {
        // The file is read first, and only a file to change has its guard lifted.
        qint16 count = 0;
        const auto status = m_store.CountRecords(count);
        if (!m_store.countedFile())
            return changedElsewhere();
        if (const auto refused = refusal(status, count, changes, guard))
            return *refused;
        m_store.RecordTable.resize(count);
        m_store.LoadRecords();
        if (position < 1 || position > count || m_store.RecordTable(position) != picked)
            return changedElsewhere();
        if (changes) {
            m_store.checkOwnersKept();
            guard.unguard();
        } else {
            // A reload only reads: a protection that cannot be lifted was told by the command that listed.
            try {
                guard.unguard();
            } catch (const StoreError &error) {
                noteOnce(m_protectionNoted, notices, error);
            }
        }
        step(count);
        return changes ? finish(guard) : finishReading(guard, notices);
    } catch (const StoreError &error) {
        guard.restore();
        return changes ? notSaved(error) : notRead(error);
    }
}

DataFileProtocols::Outcome DataFileProtocols::runReloadSequence(int position, const ReminderRecord &picked,
                                                                const std::function<void()> &fill)
{
    return withPicked(position, picked, false, [&](qint16) { fill(); });
}

DataFileProtocols::Outcome DataFileProtocols::runAddTransaction(const ReminderRecord &record)
{
    // A copy: the record handed over may be the store's own ScratchRecord.
    const ReminderRecord added = record;
    if (!RecordStore::storable(added))
        return failed(Unstorable + QStringLiteral(" Nothing was saved."));
    Guard guard(m_store);
    try {
        // The file as found is checked before anything joins it or its guard is lifted: damage goes to the
        // recovery untouched, and records that cannot be read are not buried under the new line.
        qint16 count = 0;
        const auto status = m_store.CountRecords(count);
        if (const auto refused = refusal(status, count, true, guard))
            return *refused;
        if (count >= RecordStore::MaxRecords)
            return fileFull();
        m_store.checkOwnersKept();
        guard.unguard();

        // The file with the new record at its end: what the backup holds afterwards. Blank lines or a Ctrl-Z
        // after the last record would hide the new line from the readers, so they go; a last line written
        // without its line end gets one.
        m_store.RecordTable.resize(count + 1);
        m_store.LoadRecords();
        m_store.RecordTable(count + 1) = added;
        QByteArray file = m_store.takeCountedFile().value_or(QByteArray());
        // A file that ends with its last record can become the backup by gaining the line alone.
        const qsizetype unchanged = file.size() == m_store.lastCount().endOfRecords ? file.size() : 0;
        file.truncate(m_store.lastCount().endOfRecords);
        if (!file.isEmpty() && !endsWithLineEnd(file))
            file.append("\r\n");
        added.appendLine(file);
        ++count;

        m_store.SortRecordsByDate(count);
        // The first copy of the run would be replaced by the rotation at once: writing the backup is both.
        m_store.SaveRecords(count, &file, unchanged);
        m_store.BackupPending = 0;
        return finish(guard);
    } catch (const StoreError &error) {
        guard.restore();
        return notSaved(error);
    }
}

DataFileProtocols::Outcome DataFileProtocols::runEditTransaction(int position, const ReminderRecord &shown,
                                                                 const std::function<void()> &changeArray)
{
    return withPicked(position, shown, true, [&](qint16 count) {
        changeArray();
        if (!RecordStore::storable(m_store.RecordTable(position)))
            throw StoreError(Unstorable);
        m_store.SortRecordsByDate(count);
        m_store.SaveRecords(count);
    });
}

DataFileProtocols::Outcome DataFileProtocols::runDeleteTransaction(int position, const ReminderRecord &listed)
{
    return withPicked(position, listed, true, [&](qint16 count) { m_store.SaveAllButOne(qint16(position), count); });
}

DataFileProtocols::Outcome
DataFileProtocols::runImportTransaction(const std::function<std::vector<ReminderRecord>(int count)> &plan)
{
    Guard guard(m_store);
    try {
        // The recovery is the editor's: a damaged file is only refused here, and nothing is lifted or copied before
        // there is something to write.
        // Counted and loaded in one reading by the count's rule, the bytes kept to tell whether the file changed
        // while the plan waited.
        const std::optional<QByteArray> found = m_store.readDataFile();
        DataFileReader::Reading reading = found ? DataFileReader::readRecords(*found) : DataFileReader::Reading {};
        const CountStatus status = reading.status;
        const int count = reading.records.count();
        if (status == CountStatus::Damaged)
            return damagedForImport();
        if (const auto refused = refusal(status, count, true, guard))
            return *refused;
        m_store.RecordTable = std::move(reading.records);

        const std::vector<ReminderRecord> added = plan(count);
        if (added.empty())
            return {};
        if (!std::all_of(added.begin(), added.end(), RecordStore::storable))
            return failed(Unstorable + QStringLiteral(" Nothing was saved."));
        if (qsizetype(count) + qsizetype(added.size()) > RecordStore::MaxRecords)
            return importTooLarge(count, int(added.size()));
        // The plan may have waited on the user: the records it was made on must still be the file's.
        if (m_store.readDataFile() != found)
            return changedDuringImport();
        m_store.checkOwnersKept();
        guard.unguard();

        const int total = count + int(added.size());
        // After the file's records, in the order of the plan, then all put in order by the one sort: on a day, the
        // file's records first.
        for (const ReminderRecord &record : added)
            m_store.RecordTable.append(record);
        m_store.SortRecordsByDate(qint16(total));
        // No back up given: the rotation makes the file as it was the back up.
        m_store.SaveRecords(qint16(total));
        m_store.BackupPending = 0;
        return finish(guard);
    } catch (const StoreError &error) {
        guard.restore();
        return notSaved(error);
    }
}
