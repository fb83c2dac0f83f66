#include "remind/CalendarKeeper.h"

#include "duerule/RemindLog.h"
#include "remind/CalendarFile.h"
#include "store/DataFileReader.h"
#include "store/StoreError.h"
#include "store/TerminalOutput.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

CalendarKeeper::CalendarKeeper(QString folder, QString path, QString version, QTextStream &err,
                               std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_path(std::move(path))
    , m_version(std::move(version))
    , m_err(err)
    , m_watch(m_folder, settle)
{
    connect(&m_watch, &DataFileWatch::changed, this, &CalendarKeeper::update);
}

void CalendarKeeper::setToday(QDate today)
{
    m_today = today;
    m_watch.settle();
    update();
}

void CalendarKeeper::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_errorShown.clear();
    if (m_today.isValid())
        update();
}

void CalendarKeeper::update()
{
    m_watch.watch();
    if (m_path.isEmpty())
        return;
    const auto say = [this](const QString &error) {
        if (error == m_errorShown) {
            qCInfo(lcRemind).noquote() << "the calendar was not made again:" << error;
            return;
        }
        m_errorShown = error;
        m_err << "almanook_remind: " << TerminalOutput::visible(error) << Qt::endl;
    };
    // A data file that went (its folder renamed or removed, a drive not there) is no calendar without events: the
    // calendar is left as it was until a data file is there again. A calendar not made yet is made, as the
    // reminder makes one of a folder without a data file.
    const QFileInfo data(QDir(m_folder).filePath(DataFileReader::DataFileName));
    if (!data.exists() && !data.isSymLink() && QFileInfo::exists(m_path)) {
        say(QStringLiteral("%1 is not there; the calendar %2 is left as it was until it is back.")
                .arg(QDir::toNativeSeparators(data.filePath()), QDir::toNativeSeparators(m_path)));
        return;
    }
    CalendarExport::Calendar calendar;
    try {
        calendar = CalendarExport::ofFolder(m_folder, m_today, m_version);
    } catch (const StoreError &error) {
        // The reminder says it already, in its output and its notification; the calendar stays as it was.
        qCInfo(lcRemind).noquote() << "the calendar is left as it was:" << error.message();
        return;
    } catch (const std::exception &error) {
        qCInfo(lcRemind) << "the calendar is left as it was:" << error.what();
        return;
    }
    const CalendarFile::Written written = CalendarFile::write(m_path, calendar.text, m_folder);
    if (!written.error.isEmpty()) {
        say(written.error);
        return;
    }
    m_errorShown.clear();
    emit updated(written.changed);
}
