#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

// Tells a little after the data file of a records folder changes. The editor renames a new data file over the old
// one, so the folder is watched, and where the data file is a link, the folder it leads to as well; a folder that is
// not there is watched for from the nearest folder above it.
class DataFileWatch : public QObject
{
    Q_OBJECT
public:
    // How long after a change `changed` comes: the editor's rotation is a few renames, which are all seen as one.
    static constexpr std::chrono::milliseconds DefaultSettle = std::chrono::milliseconds(300);
    // The folder itself, or the nearest one above it that is there: a folder made later is seen from above.
    static QString nearestFolder(QString folder);

    explicit DataFileWatch(QString folder, std::chrono::milliseconds settle = DefaultSettle, QObject *parent = nullptr);

    // Watches the folder as it is now; called again before each reading, so that a change during the reading is seen
    // and the watch follows a data file that became a link or a folder that came back.
    void watch();
    // Forgets a change seen: the caller reads the data file now anyway.
    void settle() { m_settle.stop(); }

signals:
    void changed();

private slots:
    void changeSeen();

private:
    QString m_folder;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
};
