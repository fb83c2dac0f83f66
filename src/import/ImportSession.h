#pragma once

#include "import/ImportPlan.h"
#include "import/VCardReader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

// An import in two steps, for a window: the plan is read and shown first, the records the user ticked are added
// later by the same transaction as the command line's (the editor's lock, the re-read of the file, the rotation and
// the guard), and only when the file still gives the plan that was shown.
namespace ImportSession {

struct Input
{
    QString name; // as the plan names it
    QByteArray bytes; // the vCard text, when `cards` is empty
    std::optional<QList<VCard>> cards; // the cards of an address book, read already
};

// Reads the files `names` whole, as the command line does; the first that cannot be read ends it with `error`.
struct Inputs
{
    std::vector<Input> inputs;
    QString error;
};
Inputs readFiles(const QStringList &names, const std::atomic_bool *cancel = nullptr);

struct Plan
{
    std::vector<ImportPlan::Row> rows;
    std::vector<ImportPlan::Key> toAdd; // of the rows to add, in their order
    QStringList notes;
    QString summary; // "N records to add, M already there, K skipped"
    int count = 0; // records in the file when it was read
    QString dataFile;
    QString error; // the store's message when the file could not be read; then nothing else is set
};
// The plan of `inputs` over the data file of `folder` as it is now; reads, never writes.
Plan plan(const QString &folder, const std::vector<Input> &inputs, bool oneWeek);

struct Added
{
    bool done = false; // the records are in the file
    int added = 0;
    QString message; // why nothing was added; or, when done, a warning of what went wrong after the write
};
// Adds the rows of `shown` whose keys are in `ticked`, once the file, read again under the editor's lock, gives the
// same records to add; otherwise adds nothing and says why.
Added add(const QString &folder, const std::vector<Input> &inputs, bool oneWeek, const Plan &shown,
          const std::vector<ImportPlan::Key> &ticked);

// When the file gives another plan than the one shown.
const QString Changed = QStringLiteral(
    "The records changed since the contacts were read, so nothing was added: read the contacts again to see what "
    "is added now.");

} // namespace ImportSession
