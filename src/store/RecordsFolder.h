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

} // namespace RecordsFolder
