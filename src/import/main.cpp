#include "import/ImportInput.h"
#include "import/ImportProgram.h"
#include "store/RecordsFolder.h"
#include "store/TerminalOutput.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

int run(int argc, char *argv[])
{
    // Output piped into a program that ended is no reason to leave the data file half done: the write goes on.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("almanook_import"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ALMANOOK_VERSION));
    DescriptorDevice in(STDIN_FILENO);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The system's encoding, as the reminder prints.
    out.setEncoding(QStringConverter::System);
    err.setEncoding(QStringConverter::System);
    ImportProgram::Console console {in, out, err, ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)};
    // The records folder the editor of this program folder uses, made as the editor makes it when the run writes.
    const QString programDir = QCoreApplication::applicationDirPath();
    return ImportProgram::run(
        QCoreApplication::arguments(),
        [&programDir](bool writes) {
            return RecordsFolder::forProgram(programDir,
                                             writes ? RecordsFolder::Making::Make : RecordsFolder::Making::Look);
        },
        console);
}

} // namespace

int main(int argc, char *argv[])
{
    TerminalOutput::holdStandardDescriptors();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        // The records are written whole or not at all, so they are as they were or complete.
        std::fputs("almanook_import: out of memory\n", stderr);
        return ImportProgram::Refused;
    }
}
