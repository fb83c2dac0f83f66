/*
 * Reads vCard files into inputs, works out what they would add to a folder's data file, and later
 * adds only the records the user ticked. plan and add both run the store's import transaction and
 * rebuild the plan inside it through planOf. plan returns no records from the transaction, so
 * nothing is written; add returns the chosen ones. add needs the Plan that plan gave: its record
 * count and keys are compared with the plan rebuilt under the lock, and any difference adds
 * nothing.
 */
#include "import/ImportSession.h"

#include "import/ImportInput.h"
#include "import/ImportLog.h"
#include "import/ImportProgram.h"
#include "store/Counted.h"
#include "store/DataFileProtocols.h"
#include "store/RecordStore.h"
#include "store/RecordsFolder.h"
#include "store/SingleInstance.h"

#include <QDir>
#include <QFileInfo>

#include <unordered_set>

namespace {

// The count comes from the transaction, so the plan is judged against the file as just read; rows
// are kept only for showing, so add passes false.
ImportPlan planOf(const RecordStore &store, int count, const std::vector<ImportSession::Input> &inputs, bool oneWeek,
                  bool rows)
{
    ImportPlan plan(store.RecordTable, count, oneWeek);
    if (rows)
        plan.keepRows();
    for (const ImportSession::Input &input : inputs) {
        if (input.cards)
            plan.addCards(input.name, *input.cards);
        else
            plan.addInput(input.name, input.bytes);
    }
    return plan;
}

// Keys stay in the records' order, so comparing two key lists also catches records that moved.
std::vector<ImportPlan::Key> keysOf(const std::vector<ReminderRecord> &records)
{
    std::vector<ImportPlan::Key> keys;
    keys.reserve(records.size());
    for (const ReminderRecord &record : records)
        keys.push_back(ImportPlan::keyOf(record));
    return keys;
}

} // namespace

ImportSession::Inputs ImportSession::readFiles(const QStringList &names, const std::atomic_bool *cancel)
{
    Inputs read;
    // Cancelling between files returns no inputs, only the message.
    for (const QString &name : names) {
        if (cancel && cancel->load())
            return {{}, QStringLiteral("The import was cancelled.")};
        // Only plain files: a named pipe would hold the read, and with it the window's Cancel, until written to.
        if (const QFileInfo info(name); info.exists() && !info.isFile()) {
            read.error = QStringLiteral("Cannot read %1: it is not a plain file.").arg(QDir::toNativeSeparators(name));
            // On failure the inputs read before it are dropped, so a caller never gets a partial
            // set.
            read.inputs.clear();
            return read;
        }
        const ImportInput::Read bytes = ImportInput::readFile(name);
        // The plan names an input by its file name alone, without its folder.
        const QString shown = QFileInfo(name).fileName();
        if (!bytes.bytes) {
            read.error = QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(name), bytes.error);
            read.inputs.clear();
            return read;
        }
        read.inputs.push_back({shown, *bytes.bytes, std::nullopt});
    }
    return read;
}

ImportSession::Plan ImportSession::plan(const QString &folder, const std::vector<Input> &inputs, bool oneWeek)
{
    Plan shown;
    RecordStore store(folder);
    DataFileProtocols protocols(store);
    shown.dataFile = QDir::toNativeSeparators(store.dataFilePath());
    // The transaction with nothing to add reads the file as an import does and touches nothing.
    const auto outcome = protocols.runImportTransaction([&](int count) -> std::vector<ReminderRecord> {
        const ImportPlan plan = planOf(store, count, inputs, oneWeek, true);
        shown.rows = plan.rows();
        shown.toAdd = keysOf(plan.records());
        shown.notes = plan.notes();
        shown.count = count;
        shown.summary
            = QStringLiteral("%1 to add, %2 already there, %3 skipped")
                  .arg(counted(qsizetype(plan.records().size()), QStringLiteral("record"), QStringLiteral("records")))
                  .arg(plan.alreadyThere())
                  .arg(plan.skipped());
        return {};
    });
    // The fields filled inside the transaction are discarded.
    if (outcome.kind != DataFileProtocols::Outcome::Done) {
        Plan failed;
        failed.dataFile = shown.dataFile;
        failed.error = outcome.message;
        return failed;
    }
    return shown;
}

ImportSession::Added ImportSession::add(const QString &folder, const std::vector<Input> &inputs, bool oneWeek,
                                        const Plan &shown, const std::vector<ImportPlan::Key> &ticked)
{
    Added added;
    // Checked before the folder is made or the lock taken, so an empty choice creates and locks
    // nothing.
    if (ticked.empty()) {
        added.message = QStringLiteral("No record is ticked, so nothing was added.");
        return added;
    }
    // A first import makes the records folder, as the command line's does.
    if (const QString error = RecordsFolder::makeFolder(folder); !error.isEmpty()) {
        added.message = error;
        return added;
    }
    // Never two writers at once: the editor's lock from before the file is read until it is written.
    SingleInstance lock(folder);
    if (!lock.claim()) {
        const QString holder = lock.holder();
        // A lock held by either import tool is reported as another import; any other holder, an
        // empty one included, as the editor.
        added.message = holder == QLatin1String("almanook_import") || holder == QLatin1String("almanook_connect")
            ? ImportProgram::AnotherImport
            : ImportProgram::EditorOpen;
        return added;
    }
    RecordStore store(folder);
    DataFileProtocols protocols(store);
    bool changed = false;
    std::vector<ReminderRecord> chosen;
    const auto outcome = protocols.runImportTransaction([&](int count) -> std::vector<ReminderRecord> {
        const ImportPlan plan = planOf(store, count, inputs, oneWeek, false);
        // What the user ticked was chosen from the plan shown: another plan now would add what nobody chose.
        if (count != shown.count || keysOf(plan.records()) != shown.toAdd) {
            changed = true;
            return {};
        }
        // A ticked key that is not in the plan matches nothing, and duplicate ticks collapse; the
        // chosen records keep the plan's order.
        const std::unordered_set<ImportPlan::Key, ImportPlan::KeyHash> wanted(ticked.begin(), ticked.end());
        for (const ReminderRecord &record : plan.records()) {
            if (wanted.count(ImportPlan::keyOf(record)) != 0)
                chosen.push_back(record);
        }
        return chosen;
    });
    if (outcome.kind != DataFileProtocols::Outcome::Done) {
        added.message = outcome.message;
        return added;
    }
    // Checked only after Done: the transaction succeeded but was handed nothing to add.
    if (changed) {
        added.message = Changed;
        return added;
    }
    added.done = true;
    added.added = int(chosen.size());
    added.message = outcome.message;
    qCInfo(lcImport) << "Import of" << added.added << "ticked records into" << folder;
    return added;
}
