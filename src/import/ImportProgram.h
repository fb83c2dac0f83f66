#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// almanook_import: birthdays and anniversaries of vCard files added to the data file of a folder, after a plan is
// shown and, on a terminal, the user agreed.
namespace ImportProgram {

enum ExitStatus : int {
    Done = 0, // added, nothing to add, a dry run, or the user said no
    Refused = 1, // the data file, the folder or the lock refused the change
    BadUsage = 2, // a bad option, an input that cannot be read, or no answer to add
};

// What the program talks through besides the files.
struct Console
{
    QIODevice &in; // standard input, open: the cards of "-", or the answer
    QTextStream &out;
    QTextStream &err;
    bool terminal = false; // standard input and output are terminals, so the question can be asked
};

const QString EditorOpen = QStringLiteral("The editor is open on this folder: close it, then import again.");
const QString AnotherImport
    = QStringLiteral("Another import is running on this folder: wait for it to end, then import again.");

// The whole program for `arguments` (the program's name first) over the data file of `folder`.
int run(const QStringList &arguments, const QString &folder, Console &console);
// The same over the data file of the folder `recordsFolder` gives once the options are read: told whether the run
// writes, so that it makes the folder only then.
int run(const QStringList &arguments, const std::function<QString(bool writes)> &recordsFolder, Console &console);

} // namespace ImportProgram
