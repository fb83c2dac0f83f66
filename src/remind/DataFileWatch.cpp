#include "remind/DataFileWatch.h"

#include "duerule/RemindLog.h"
#include "store/DataFileReader.h"

#include <QDir>
#include <QFileInfo>

DataFileWatch::DataFileWatch(QString folder, std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    connect(&m_settle, &QTimer::timeout, this, &DataFileWatch::changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DataFileWatch::changeSeen);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DataFileWatch::changeSeen);
}

void DataFileWatch::changeSeen()
{
    // Started once, not again at each change: a data file that keeps changing is still read in time.
    if (!m_settle.isActive())
        m_settle.start();
}

void DataFileWatch::watch()
{
    const QString data = QDir(m_folder).filePath(DataFileReader::DataFileName);
    const QString nearest = nearestFolder(m_folder);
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

QString DataFileWatch::nearestFolder(QString folder)
{
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != QFileInfo(folder).absoluteFilePath())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}
