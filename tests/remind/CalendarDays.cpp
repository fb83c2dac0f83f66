// For the calendar reader's test: the reminder's lines and the calendar of a folder's data file for each day of a
// range, as `almanook_remind --date DAY` and `almanook_remind --ics FILE --date DAY` give them, made in one process
// so that two years of days take a second. The test runs the real program on some of the days and compares.
// Usage: remind_calendar_days FOLDER FIRST_DAY DAYS OUT_FOLDER, writing DAY.txt and DAY.ics into OUT_FOLDER.
#include "duerule/DueRule.h"
#include "remind/CalendarFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fputs("usage: remind_calendar_days FOLDER FIRST_DAY DAYS OUT_FOLDER\n", stderr);
        return 2;
    }
    const QString folder = arguments[1];
    const QDate first = QDate::fromString(arguments[2], Qt::ISODate);
    const int days = arguments[3].toInt();
    const QDir out(arguments[4]);
    // As almanook_remind --version says it, so that the calendars compare byte for byte.
    const QString version = QStringLiteral(ALMANOOK_VERSION);
    for (int i = 0; i < days; ++i) {
        const QDate day = first.addDays(i);
        const DueRule::Report report = DueRule::reportFolder(folder, day, {});
        QByteArray lines;
        for (const QString &line : report.lines + report.notes)
            lines += line.toUtf8() + '\n';
        const QString name = day.toString(Qt::ISODate);
        if (!save(out.filePath(name + QStringLiteral(".txt")), lines)
            || !save(out.filePath(name + QStringLiteral(".ics")),
                     CalendarExport::ofFolder(folder, day, version).text)) {
            std::fputs("remind_calendar_days: cannot write into the out folder\n", stderr);
            return 1;
        }
    }
    return 0;
}
