#include "remind/RemindProgram.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Output piped into a program that ended is no reason to stop reminding.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("almanook_remind"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ALMANOOK_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RemindProgram::run(QCoreApplication::arguments(), QCoreApplication::applicationDirPath(), out, err);
}
