#include "remind/RemindProgram.h"
#include "store/RecordsFolder.h"
#include "store/TerminalOutput.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    TerminalOutput::holdStandardDescriptors();
    // Output piped into a program that ended is no reason to stop reminding.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("almanook_remind"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ALMANOOK_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The system's encoding rather than a fixed UTF-8: the same on Unix, where Qt 6 takes the system's to be
    // UTF-8, and the console's own elsewhere.
    out.setEncoding(QStringConverter::System);
    err.setEncoding(QStringConverter::System);
    // Only read here: a missing records folder is left missing, and there is nothing to remind of.
    const QString folder
        = RecordsFolder::forProgram(QCoreApplication::applicationDirPath(), RecordsFolder::Making::Look);
    return RemindProgram::run(QCoreApplication::arguments(), folder, out, err);
}
