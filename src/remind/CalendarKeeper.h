#pragma once

#include <QDate>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <chrono>

// The calendar file of a staying reminder, kept current: written for each new date, and again soon after each
// change of the data file. The editor renames a new data file over the old one, so the folder is watched, and
// where the data file is a link, the folder it leads to as well. The file is written only when its content
// changes.
class CalendarKeeper : public QObject
{
    Q_OBJECT
public:
    // How long after a change of the data file the calendar is made: the editor's rotation is a few renames,
    // which are all seen as one.
    static constexpr std::chrono::milliseconds DefaultSettle = std::chrono::milliseconds(300);

    CalendarKeeper(QString folder, QString path, QString version, QTextStream &err,
                   std::chrono::milliseconds settle = DefaultSettle, QObject *parent = nullptr);

    // Writes the calendar for `today` (the first call starts the watching); nothing when its content stays.
    void setToday(QDate today);

signals:
    // The calendar was made again: written when `changed`, left alone when its bytes were there already. Not sent
    // when the data file could not be read or the file could not be written.
    void updated(bool changed);

private slots:
    void changeSeen();

private:
    void update();
    void watch();

    QString m_folder;
    QString m_path;
    QString m_version;
    QTextStream &m_err;
    QDate m_today;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_errorShown; // the last error said on standard error, so that it is said once until it goes away
};
