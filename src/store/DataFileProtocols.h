#pragma once

#include "store/RecordStore.h"

class StoreError;

#include <QString>
#include <QStringList>
#include <functional>

// The fixed sequences in which the commands use the data file: the read protocol (listings and the pickers),
// the reload sequence (a record picked for editing) and the change protocol (add, edit, delete). The windows
// pass their own steps in; the data file is guarded read-only between commands.
class DataFileProtocols
{
public:
    explicit DataFileProtocols(RecordStore &store)
        : m_store(store)
    {
    }

    struct Outcome
    {
        enum Kind {
            Done, // `message`, when set, is a warning to show
            NoEntries, // show "There are no entries on file!"
            Damaged, // the file ends inside a record: show the recovery message, RestoreBackup, end the program
            Failed, // nothing was changed; show `message`
            ChangedElsewhere, // the record picked is no longer at its place in the file; nothing was changed
        };
        Kind kind = Done;
        QString message;
    };

    static const QString NoEntriesMessage;

    // Counts and loads RecordTable, makes the first copy of the run if still due, then runs `work` with the
    // count (fill a list, print). A file that cannot be read to its end, or holds more records than a table can,
    // gives the records that could be read with a notice in `message` to show first; a file that cannot be read
    // to its end never replaces the back up (one of too many records is copied as usual). Reading needs only
    // read access: what could not be done besides is said once a run.
    // With `noticeFirst`, the notices go to it before `work` runs (a printout comes after what the user is told
    // of the file), and the outcome holds only what happened after.
    Outcome runReadProtocol(const std::function<void(int count)> &work,
                            const std::function<void(const QString &notice)> &noticeFirst = {});

    // Reloads RecordTable and, if entry `position` is still `picked`, runs `fill`. No copy, no rotation.
    Outcome runReloadSequence(int position, const ReminderRecord &picked, const std::function<void()> &fill);

    // `assignData` fills ScratchRecord; the record joins the file, which is written anew sorted by date, and the
    // backup becomes the old file with the new record at its end.
    Outcome runAddTransaction(const std::function<void()> &assignData);

    // If entry `position` is still `shown`, `changeArray` changes it in RecordTable, which is sorted and written.
    Outcome runEditTransaction(int position, const ReminderRecord &shown, const std::function<void()> &changeArray);

    // If entry `position` is still `listed`, the file is written without it, the order otherwise kept.
    Outcome runDeleteTransaction(int position, const ReminderRecord &listed);
    // The same, with the window's own write step: `deleteRecord(count)` writes RecordTable(1..count) but entry
    // `position` (SaveAllButOne).
    Outcome runDeleteTransaction(int position, const ReminderRecord &listed,
                                 const std::function<void(qint16 count)> &deleteRecord);

private:
    class Guard;
    // Unguard, count, load, check that entry `position` is still `picked`, run `step`, guard.
    Outcome withPicked(int position, const ReminderRecord &picked, bool changes,
                       const std::function<void(qint16 count)> &step);
    Outcome finish(Guard &guard);
    void noteOnce(bool &noted, QStringList &notices, const StoreError &error);
    void guardAgain(Guard &guard, QStringList &notices);
    bool dataFileExists() noexcept;

    RecordStore &m_store;
    // What a read command could not do (lift or set the protection, make the back up) is said once a run.
    bool m_protectionNoted = false;
    bool m_backupNoted = false;
};
