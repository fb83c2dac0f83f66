#include "import/ImportProgram.h"
#include "store/RecordsFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // Output piped into a program that ended is no reason to leave the data file half done: the write goes on.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("almanook_import"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ALMANOOK_VERSION));
    QFile in;
    in.open(STDIN_FILENO, QIODevice::ReadOnly);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The system's encoding, as the reminder prints.
    out.setEncoding(QStringConverter::System);
    err.setEncoding(QStringConverter::System);
    ImportProgram::Console console {in, out, err, ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)};
    // The records folder the editor of this program folder uses, made as the editor makes it; a dry run writes
    // nothing, not even that folder.
    const QStringList arguments = QCoreApplication::arguments();
    const bool dryRun
        = arguments.contains(QStringLiteral("--dry-run")) || arguments.contains(QStringLiteral("-dry-run"));
    const QString folder = RecordsFolder::forProgram(
        QCoreApplication::applicationDirPath(), dryRun ? RecordsFolder::Making::Look : RecordsFolder::Making::Make);
    return ImportProgram::run(arguments, folder, console);
}
