#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

// The login reminder's autostart entry, followed by a staying reminder for the calendar file it names: a change of
// the entry's --ics (the Connect window's "Keep a calendar file", say) is taken at once, and an entry turned off
// ends the reminder. Only changes count: a reminder started by hand with a file of its own keeps it while the entry
// stays as it was.
class AutostartFollower : public QObject
{
    Q_OBJECT
public:
    explicit AutostartFollower(std::chrono::milliseconds settle, QObject *parent = nullptr);

    // Reads the entry as it is now, the starting point, and starts watching it.
    void start();

signals:
    // The entry names another calendar file to keep; empty when it names none now.
    void calendarFileChanged(const QString &path);
    // The entry was on and is off now (the desktop's startup settings, the Connect window's switch): the user no
    // longer wants the reminder of this session either.
    void turnedOff();

private:
    void seen();
    void watch();

    QFileSystemWatcher m_watch;
    QTimer m_settle;
    std::optional<QString> m_calendar; // the entry's file as last read
    bool m_on = false; // the entry as last read starts the reminder
};
