#include "store/RecordStore.h"

#include "store/StoreError.h"
#include "store/StoreLog.h"
#include "store/SystemFileLayer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

const QString RecordStore::BackupFileName = QStringLiteral("reminder_data.bak");
const QString RecordStore::DamagedFileName = QStringLiteral("reminder_data.damaged");

namespace {

const QString TemporaryMark = QLatin1String(FileLayer::TemporaryMark);

constexpr int ReadBits = 0444;
constexpr int OwnerWrite = 0200;

const QByteArray &linesOf(QByteArray &out, const RecordArray &table, int count, int leftOut = 0)
{
    out.resize(qsizetype(count) * ReminderRecord::MaxLineLength);
    char *end = out.data();
    for (int k = 1; k <= count; ++k) {
        if (k != leftOut)
            end = table(k).writeLine(end);
    }
    out.truncate(end - out.constData());
    return out;
}

int clampedCount(const RecordArray &table, int count)
{
    return std::clamp(count, 0, table.count());
}

bool inGroup(int group)
{
    if (group < 0 || gid_t(group) == ::getegid())
        return group >= 0;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(std::size_t(std::max(count, 0)));
    if (count <= 0 || ::getgroups(count, groups.data()) < 0)
        return false;
    return std::find(groups.begin(), groups.end(), gid_t(group)) != groups.end();
}

// What a file written for one that has `facts` keeps of it besides `permissions`: the owner when the super-user
// writes it, and the group when the writer may give it.
FileLayer::Attributes kept(const FileLayer::Facts &facts, int permissions)
{
    const bool superUser = ::geteuid() == 0;
    return {permissions, superUser ? facts.owner : -1, superUser || inGroup(facts.group) ? facts.group : -1};
}

QString userName(int owner)
{
    if (const passwd *account = ::getpwuid(uid_t(owner)); account && account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return QStringLiteral("the user %1").arg(owner);
}

} // namespace

RecordStore::RecordStore(const QString &appDir, std::shared_ptr<FileLayer> files)
    : m_appDir(appDir)
    , m_files(files ? std::move(files) : std::make_shared<SystemFileLayer>())
{
}

QString RecordStore::path(const QString &name) const
{
    return QDir(m_appDir).filePath(name);
}

QString RecordStore::dataFilePath() const
{
    return path(DataFileName);
}

QString RecordStore::backupFilePath() const
{
    return path(BackupFileName);
}

bool RecordStore::FileExistsInAppDir(const QString &name)
{
    QString plain = name;
    while (plain.startsWith(QLatin1Char('\\')) || plain.startsWith(QLatin1Char('/')))
        plain.remove(0, 1);
    return !plain.isEmpty() && m_files->kind(path(plain)) == FileLayer::Kind::File;
}

std::optional<QByteArray> RecordStore::readDataFile()
{
    return m_files->readFile(dataFilePath());
}

RecordStore::CountStatus RecordStore::CountRecords(qint16 &count)
{
    m_lastCount = {};
    m_countedFile.reset();
    m_countedFile = readDataFile();
    if (m_countedFile)
        m_lastCount = countIn(*m_countedFile, count);
    return m_lastCount.status;
}

bool RecordStore::storable(const ReminderRecord &record)
{
    // Looked for directly: asked of every record an import adds.
    return !std::memchr(record.Name.data(), '"', record.Name.size())
        && !std::memchr(record.Event.data(), '"', record.Event.size());
}

void RecordStore::LoadRecords()
{
    if (m_countedFile)
        loadFrom(*m_countedFile, RecordTable);
}

std::optional<QByteArray> RecordStore::takeCountedFile()
{
    return std::exchange(m_countedFile, std::nullopt);
}

void RecordStore::SortRecordsByDate(qint16 count)
{
    const int n = clampedCount(RecordTable, count);
    if (n < 2)
        return;
    const auto first = RecordTable.begin();
    // Each key once: working it out again for every comparison is most of the time a sort takes.
    m_sortKeys.resize(std::size_t(n));
    std::transform(first, first + n, m_sortKeys.begin(), [](const ReminderRecord &r) { return r.dateKey(); });
    const auto keys = m_sortKeys.begin();

    // A file this program wrote is in order already; after an add only its last record may be out of place, and
    // it goes after every record of its own day, as the bubble sort leaves it.
    const auto inOrderUntil = std::is_sorted_until(keys, keys + n);
    if (inOrderUntil == keys + n)
        return;
    if (inOrderUntil == keys + n - 1) {
        const auto place = std::upper_bound(keys, keys + n - 1, keys[n - 1]);
        std::rotate(first + (place - keys), first + n - 1, first + n);
        return;
    }

    // Otherwise a counting sort on the key, which is as stable and linear.
    const auto [lowest, highest] = std::minmax_element(keys, keys + n);
    const int base = *lowest;
    m_sortStarts.assign(std::size_t(*highest - base + 2), 0);
    for (int i = 0; i < n; ++i)
        ++m_sortStarts[std::size_t(keys[i] - base + 1)];
    for (std::size_t k = 1; k < m_sortStarts.size(); ++k)
        m_sortStarts[k] += m_sortStarts[k - 1];
    m_sorted.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        m_sorted[std::size_t(m_sortStarts[std::size_t(keys[i] - base)]++)] = first[i];
    if (n == RecordTable.count())
        RecordTable.swap(m_sorted);
    else
        std::copy(m_sorted.begin(), m_sorted.end(), first);
}

void RecordStore::SaveRecords(qint16 count, const QByteArray *newBackup, qsizetype backupFromDataFile)
{
    commitDataFile(linesOf(m_lines, RecordTable, clampedCount(RecordTable, count)), newBackup, backupFromDataFile);
}

void RecordStore::SaveAllButOne(qint16 intListBoxIndex, qint16 index)
{
    commitDataFile(linesOf(m_lines, RecordTable, clampedCount(RecordTable, index), intListBoxIndex));
}

QString RecordStore::target(const QString &name)
{
    return m_files->resolve(path(name));
}

QString RecordStore::temporaryNameFor(const QString &target)
{
    // Beside the file it will replace, so that the rename stays on one file system.
    return target + TemporaryMark + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(++m_temporaryCounter);
}

QString RecordStore::writeTemporary(const QString &forTarget, const QByteArray &bytes,
                                    std::optional<FileLayer::Attributes> attributes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryNameFor(forTarget);
        if (m_files->writeNewFile(name, bytes, attributes))
            return name;
    }
    throw StoreError(QStringLiteral("Cannot find a free name for a new %1.").arg(QFileInfo(forTarget).fileName()));
}

// Who may read the records is the user's choice, made on the data file: a file written in place of it, or as a
// copy of it, has its read bits whatever the umask says, so that records made private stay private. The owner may
// write it, as the guard's lifting gives. The super-user (an import through sudo, say) writes the files for the
// data file's owner and group, or for the folder's when there is no data file yet, so that they stay the user's;
// anyone else keeps the group when they are in it.
std::optional<FileLayer::Attributes> RecordStore::attributesAfter(const QString &model)
{
    if (m_files->kind(model) != FileLayer::Kind::File) {
        if (::geteuid() != 0)
            return std::nullopt;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return kept(m_files->facts(QFileInfo(model).absolutePath()), int(0666 & ~mask));
    }
    const FileLayer::Facts facts = m_files->facts(model);
    return kept(facts, (facts.permissions & ReadBits) | OwnerWrite);
}

void RecordStore::checkOwnersKept()
{
    if (::geteuid() == 0)
        return;
    for (const QString &name : {DataFileName, BackupFileName}) {
        const QString file = target(name);
        if (m_files->kind(file) != FileLayer::Kind::File)
            continue;
        const int owner = m_files->facts(file).owner;
        if (owner >= 0 && uid_t(owner) != ::geteuid())
            throw StoreError(QStringLiteral("%1 belongs to %2, and a change made by another user would take it from "
                                            "them: only %2 can change these records.")
                                 .arg(name, userName(owner)),
                             EPERM);
    }
}

void RecordStore::removeTemporaryFiles()
{
    for (const QString &name : {DataFileName, BackupFileName}) {
        const QFileInfo written(target(name));
        for (const QString &left :
             m_files->namesStartingWith(written.absolutePath(), written.fileName() + TemporaryMark))
            m_files->remove(written.dir().filePath(left));
    }
}

void RecordStore::syncFolders(const QStringList &targets)
{
    QStringList folders {m_appDir};
    for (const QString &written : targets) {
        const QString folder = QFileInfo(written).absolutePath();
        if (!folders.contains(folder) && QFileInfo(folder) != QFileInfo(m_appDir))
            folders.append(folder);
    }
    for (const QString &folder : folders)
        m_files->syncDirectory(folder);
}

void RecordStore::removeLeftovers(std::initializer_list<QString> temporaries) noexcept
{
    // Called while a failure is on its way to the user: that failure is the one to report, and a temporary file
    // left behind goes with the next write.
    for (const QString &temporary : temporaries) {
        if (temporary.isEmpty())
            continue;
        try {
            m_files->remove(temporary);
        } catch (const std::exception &error) {
            qCInfo(lcStore) << "Left behind after a failed change:" << error.what();
        }
    }
}

void RecordStore::renameOrRemove(const QString &temporary, const QString &to)
{
    try {
        m_files->rename(temporary, to);
    } catch (...) {
        removeLeftovers({temporary});
        throw;
    }
}

void RecordStore::flushAsWarning(const QStringList &written, const QString &writableBackup)
{
    try {
        syncFolders(written);
        if (!writableBackup.isEmpty() && m_files->kind(writableBackup) == FileLayer::Kind::File)
            m_files->setWritable(writableBackup, true);
    } catch (const StoreError &error) {
        m_warnings.append(error.message());
    }
}

QString RecordStore::keepBackupAside(const QString &backup)
{
    if (m_files->kind(backup) != FileLayer::Kind::File)
        return {};
    QString aside;
    switch (linkAside(backup, backup, aside)) {
    case FileLayer::LinkResult::Linked:
        return aside;
    case FileLayer::LinkResult::NotSupported: {
        // A copy as it is, permissions and all, to go back in its place.
        const FileLayer::Facts facts = m_files->facts(backup);
        return writeTemporary(backup, m_files->readFile(backup).value_or(QByteArray()), kept(facts, facts.permissions));
    }
    case FileLayer::LinkResult::NameTaken:
        break;
    }
    throw StoreError(QStringLiteral("Cannot find a free name for a new %1.").arg(BackupFileName));
}

void RecordStore::putBackupBack(const QString &aside, const QString &backup) noexcept
{
    // Called while the data file's failure is on its way to the user: that is the one to report. The backup name
    // holds a complete file whatever happens here: the old data file, when the backup before cannot come back.
    try {
        if (aside.isEmpty())
            m_files->remove(backup); // there was none before
        else
            m_files->rename(aside, backup);
    } catch (const std::exception &error) {
        qCInfo(lcStore) << "The backup before a failed change could not be put back:" << error.what();
    }
}

FileLayer::LinkResult RecordStore::linkAside(const QString &file, const QString &forTarget, QString &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = temporaryNameFor(forTarget);
        const FileLayer::LinkResult result = m_files->hardLink(file, candidate);
        if (result == FileLayer::LinkResult::Linked)
            name = candidate;
        if (result != FileLayer::LinkResult::NameTaken)
            return result;
    }
    return FileLayer::LinkResult::NameTaken;
}

void RecordStore::ReplaceDataFile(const QString &newDataFile, const QString &newBackupFile)
{
    // A name that is a symbolic link is written through: the file it leads to is replaced, the link stays.
    const QString data = target(DataFileName);
    const QString backup = target(BackupFileName);
    QString backupSource = newBackupFile;
    bool madeBackupSource = false;
    if (backupSource.isEmpty() && m_files->kind(data) == FileLayer::Kind::File) {
        // A second name for the old data file, so the backup name never stands empty.
        switch (linkAside(data, backup, backupSource)) {
        case FileLayer::LinkResult::Linked:
            break;
        case FileLayer::LinkResult::NotSupported:
            backupSource = writeTemporary(backup, readDataFile().value_or(QByteArray()), attributesAfter(data));
            break;
        case FileLayer::LinkResult::NameTaken:
            throw StoreError(QStringLiteral("Cannot find a free name for a new %1.").arg(BackupFileName));
        }
        madeBackupSource = true;
    }
    // The backup before keeps a second name until the new data file has its own, so that a failure of that last
    // step can leave both files as they were.
    QString oldBackup;
    if (!backupSource.isEmpty()) {
        try {
            oldBackup = keepBackupAside(backup);
            m_files->rename(backupSource, backup);
        } catch (...) {
            removeLeftovers({madeBackupSource ? backupSource : QString(), oldBackup});
            throw;
        }
    }
    try {
        m_files->rename(newDataFile, data);
    } catch (...) {
        if (!backupSource.isEmpty())
            putBackupBack(oldBackup, backup);
        throw;
    }

    // Both names are in place: a failure from here on loses nothing, so it is a warning, not a failure.
    if (!oldBackup.isEmpty()) {
        try {
            m_files->remove(oldBackup);
        } catch (const StoreError &error) {
            m_warnings.append(error.message()
                              + QStringLiteral(" It is the back up before this change, kept as %1, and goes with "
                                               "the next change.")
                                    .arg(QFileInfo(oldBackup).fileName()));
        }
    }
    flushAsWarning({data, backup}, backup);
}

// The rotation of an add, writing one file instead of two: the old data file gets a second name beside the
// backup, the new data file takes the data file's name, and the old file gains the added line before it takes
// the backup's name. Every name holds a complete file at every moment. False, with nothing changed, where this
// cannot be done: no hard links, or a data file that is not the one counted or has names elsewhere, which the
// added line must not reach.
bool RecordStore::rotateByAppending(const QByteArray &newData, const QByteArray &newBackup, qsizetype fromDataFile)
{
    const QString data = target(DataFileName);
    const QString backup = target(BackupFileName);
    if (m_files->kind(data) != FileLayer::Kind::File)
        return false;
    QString oldData;
    QString dataTemporary;
    try {
        if (linkAside(data, backup, oldData) != FileLayer::LinkResult::Linked)
            return false;
        const FileLayer::Facts found = m_files->facts(oldData);
        if (found.size != fromDataFile || found.names != 2) {
            removeLeftovers({oldData});
            return false;
        }
        dataTemporary = writeTemporary(data, newData, attributesAfter(data));
        m_files->rename(dataTemporary, data);
    } catch (...) {
        removeLeftovers({oldData, dataTemporary});
        throw;
    }

    // The new data file is in place; the backup name still holds the backup before.
    try {
        m_files->appendToFile(oldData, newBackup.sliced(fromDataFile));
        m_files->rename(oldData, backup);
    } catch (const StoreError &error) {
        if (rollBackAppend(oldData, fromDataFile, data))
            throw;
        // The old file could not go back: the change stands in the data file, only the backup is the one before.
        m_warnings.append(error.message() + QStringLiteral(" The back up was not brought up to date."));
    }

    flushAsWarning({data, backup}, backup);
    return true;
}

bool RecordStore::rollBackAppend(const QString &oldData, qsizetype fromDataFile, const QString &data) noexcept
{
    // Only a file cut back to what it held goes back under the data file's name: anything else there could be
    // a line cut short. The caller tells the user what this means; why it failed is logged.
    try {
        m_files->truncateFile(oldData, fromDataFile);
        m_files->rename(oldData, data);
        return true;
    } catch (const std::exception &error) {
        qCInfo(lcStore) << "The data file before a failed add could not go back:" << error.what();
    }
    return false;
}

void RecordStore::commitDataFile(const QByteArray &newData, const QByteArray *newBackup, qsizetype backupFromDataFile)
{
    checkOwnersKept();
    removeTemporaryFiles();
    if (newBackup && backupFromDataFile > 0 && rotateByAppending(newData, *newBackup, backupFromDataFile))
        return;
    QString dataTemporary;
    QString backupTemporary;
    try {
        // Both hold the records: both take the data file's read bits.
        const std::optional<FileLayer::Attributes> attributes = attributesAfter(target(DataFileName));
        dataTemporary = writeTemporary(target(DataFileName), newData, attributes);
        if (newBackup)
            backupTemporary = writeTemporary(target(BackupFileName), *newBackup, attributes);
        ReplaceDataFile(dataTemporary, backupTemporary);
    } catch (...) {
        // Whatever was renamed into place is gone from these names; the rest is removed.
        removeLeftovers({dataTemporary, backupTemporary});
        throw;
    }
}

void RecordStore::writeBackupCopy(const QByteArray &bytes)
{
    checkOwnersKept();
    removeTemporaryFiles();
    const QString backup = target(BackupFileName);
    renameOrRemove(writeTemporary(backup, bytes, attributesAfter(target(DataFileName))), backup);
    flushAsWarning({backup});
}

RecordStore::Recovery RecordStore::RestoreBackup()
{
    Recovery recovery;
    if (!FileExistsInAppDir(BackupFileName))
        return recovery;

    // The damaged file may hold records the backup lacks: keep it under a name no earlier one has.
    if (FileExistsInAppDir(DataFileName)) {
        for (int n = 1; n < 10000 && recovery.damagedCopy.isEmpty(); ++n) {
            const QString name = n == 1 ? DamagedFileName : DamagedFileName + QLatin1Char('.') + QString::number(n);
            switch (m_files->hardLink(target(DataFileName), path(name))) {
            case FileLayer::LinkResult::Linked:
                recovery.damagedCopy = name;
                break;
            case FileLayer::LinkResult::NameTaken:
                break;
            case FileLayer::LinkResult::NotSupported:
                if (m_files->writeNewFile(path(name), readDataFile().value_or(QByteArray()),
                                          attributesAfter(target(DataFileName))))
                    recovery.damagedCopy = name;
                break;
            }
        }
        if (recovery.damagedCopy.isEmpty())
            throw StoreError(QStringLiteral("Cannot find a free name to keep the damaged %1.").arg(DataFileName));
    }
    const QString data = target(DataFileName);
    const QString backup = target(BackupFileName);
    // The restored file takes the damaged one's read bits, as every file written in place of the data file.
    const std::optional<FileLayer::Attributes> attributes = attributesAfter(data);
    if (data == dataFilePath() && backup == backupFilePath()) {
        const int before = m_files->facts(backup).permissions;
        bool changed = false;
        if (attributes && attributes->permissions != before) {
            // Putting the records back matters more than their mode: a back up whose mode cannot be changed (one
            // left by another account, say) still takes the data file's place.
            try {
                m_files->setPermissions(backup, attributes->permissions);
                changed = true;
            } catch (const StoreError &error) {
                qCInfo(lcStore) << "The back up keeps its own permissions in the data file's place:" << error.message();
            }
        }
        try {
            m_files->rename(backup, data);
        } catch (...) {
            if (changed) {
                try {
                    m_files->setPermissions(backup, before);
                } catch (const StoreError &error) {
                    qCInfo(lcStore) << "The backup's permissions could not be put back:" << error.message();
                }
            }
            throw;
        }
    } else {
        // Through links the backup's contents replace the file the data file leads to; the links stay.
        renameOrRemove(writeTemporary(data, m_files->readFile(backup).value_or(QByteArray()), attributes), data);
    }
    flushAsWarning({data});
    recovery.restored = true;
    return recovery;
}

QStringList RecordStore::takeWarnings()
{
    return std::exchange(m_warnings, {});
}

QString RecordStore::damagedFileMessage()
{
    if (FileExistsInAppDir(BackupFileName))
        return QStringLiteral(
            "You have a corrupt data file!  No need to worry. I will use the back up file reminder_data.bak and copy "
            "it to reminder_data.rem. Please restart the Editor and 'Print to the screen all records,' and check to "
            "see if you need to reenter any records that might have been lost from a previous editing session.");
    return QStringLiteral(
        "You have a corrupt data file!  There is no back up file reminder_data.bak to replace it, so nothing was "
        "restored and reminder_data.rem stays as it is. The Editor will close now. Please check reminder_data.rem "
        "with a text editor, or move it away and reenter your records.");
}
