#pragma once

#include "store/RecordStore.h"

class StoreError;

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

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

    // `record` (the add window's ScratchRecord) joins the file, which is written anew sorted by date, and the
    // backup becomes the old file with the new record at its end.
    Outcome runAddTransaction(const ReminderRecord &record);

    // If entry `position` is still `shown`, `changeArray` changes it in RecordTable, which is sorted and written.
    Outcome runEditTransaction(int position, const ReminderRecord &shown, const std::function<void()> &changeArray);

    // If entry `position` is still `listed`, the file is written without it (SaveAllButOne), the order otherwise
    // kept.
    Outcome runDeleteTransaction(int position, const ReminderRecord &listed);

    // The import: the data file is counted and loaded into RecordTable as it is (its guard untouched, no first copy,
    // no recovery), `plan` is given the count and gives back the records to add, and those join the table, which is
    // sorted and written in one change: the back up becomes the file as it was before. With nothing to add nothing
    // is touched. A file that cannot be read to its end, is damaged, holds too many records or would with the new
    // ones, or was changed by another program while `plan` ran, is refused, and nothing is written.
    Outcome runImportTransaction(const std::function<std::vector<ReminderRecord>(int count)> &plan);

private:
    class Guard;
    // Unguard, count, load, check that entry `position` is still `picked`, run `step`, guard.
    Outcome withPicked(int position, const ReminderRecord &picked, bool changes,
                       const std::function<void(qint16 count)> &step);
    // Damage ends the command: the recovery comes next.
    static Outcome damaged(Guard &guard);
    // What a change (or, without `changes`, a reload) refuses to work on in the file as counted; nothing when the
    // file can be worked on.
    static std::optional<Outcome> refusal(RecordStore::CountStatus status, int count, bool changes, Guard &guard);
    // The end of a change: the guard set again, and what went wrong after the write told as a warning.
    Outcome finish(Guard &guard);
    // The end of a read: the same, with what could not be done said once a run.
    Outcome finishReading(Guard &guard, QStringList &notices);
    void noteOnce(bool &noted, QStringList &notices, const StoreError &error);
    // A change that failed, and whether the records are still as they were.
    Outcome notSaved(const StoreError &error) noexcept;

    RecordStore &m_store;
    // What a read command could not do (lift or set the protection, make the back up) is said once a run.
    bool m_protectionNoted = false;
    bool m_backupNoted = false;
};
