#pragma once

#include <QString>

// The folder that holds a user's records, their back up, the fonts file and the editor's lock, for a program that
// runs from `programDir`. Every program that reads or writes the records asks here, so that they all find the same
// folder.
//
// The program's own folder, when the user can write it or it already holds a data file (a per-user install, a
// folder copied anywhere). Otherwise, and always for a program below /usr (a system install, which even the
// super-user must not fill with records), ${XDG_DATA_HOME:-~/.local/share}/almanook.
namespace RecordsFolder {

enum class Making {
    Look, // only to read: a missing folder stays missing
    Make, // to write: a missing folder is made, for its user alone
};

QString forProgram(const QString &programDir, Making making);

// Whether `name` is a file the programs keep in a records folder: the data file, its back up, the damaged copies
// and the temporary files of a write (all named "reminder_data." and more), the fonts file, the editor's lock, and
// the programs and help file that a per-user install puts beside them. Nothing else may write over them.
bool isOwnFileName(const QString &name);

// Makes each missing folder of `path`, readable by its user alone. Empty when the folder is there at the end;
// otherwise a sentence that names the folder that could not be made and the system's reason (its errno in
// `systemError`).
QString makeFolder(const QString &path, int *systemError = nullptr);

} // namespace RecordsFolder
