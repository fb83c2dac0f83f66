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
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    connect(&m_settle, &QTimer::timeout, this, &CalendarKeeper::update);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CalendarKeeper::changeSeen);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CalendarKeeper::changeSeen);
}

void CalendarKeeper::setToday(QDate today)
{
    m_today = today;
    m_settle.stop();
    update();
}

void CalendarKeeper::changeSeen()
{
    // Started once, not again at each change: a data file that keeps changing still gets its calendar in time.
    if (!m_settle.isActive())
        m_settle.start();
}

void CalendarKeeper::update()
{
    // Watched again before the reading, so that a change during the reading is seen.
    watch();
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

void CalendarKeeper::watch()
{
    const QString data = QDir(m_folder).filePath(DataFileReader::DataFileName);
    // A folder that is not there is watched for by the nearest folder above it that is.
    QString nearest = m_folder;
    while (!QFileInfo(nearest).isDir() && QFileInfo(nearest).absolutePath() != QFileInfo(nearest).absoluteFilePath())
        nearest = QFileInfo(nearest).absolutePath();
    QStringList folders {nearest};
    // A folder renamed away takes its watch with it, and a new one made in its place is seen only from above.
    if (const QString above = QFileInfo(m_folder).absolutePath(); above != nearest && QFileInfo(above).isDir())
        folders << above;
    const QFileInfo info(data);
    if (info.isSymLink()) {
        // The editor replaces the file the link leads to, in that file's own folder.
        const QString target = info.canonicalFilePath();
        folders << QFileInfo(target.isEmpty() ? info.symLinkTarget() : target).absolutePath();
    }
    const QStringList watchedFolders = m_watcher.directories();
    for (const QString &folder : watchedFolders) {
        if (!folders.contains(folder))
            m_watcher.removePath(folder);
    }
    for (const QString &folder : std::as_const(folders)) {
        if (!watchedFolders.contains(folder) && QFileInfo(folder).isDir() && !m_watcher.addPath(folder))
            qCInfo(lcRemind).noquote() << "the folder" << folder << "cannot be watched for a new data file";
    }
    // A change inside the file (an append) is not a change of its folder. The file is watched afresh each time:
    // the watch follows the file it was set on, which after a rotation is the backup.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (info.exists())
        m_watcher.addPath(data);
}
