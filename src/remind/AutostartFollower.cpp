/*
 * Watches the login reminder's autostart entry and the folder that holds it, and turns their
 * changes into signals. A change starts a single-shot settle timer. When it fires, seen rereads
 * the entry, sets the watches again and compares the entry with what was read last. start must run
 * first, because it records that starting point.
 */
#include "remind/AutostartFollower.h"

#include "duerule/RemindLog.h"
#include "remind/DataFileWatch.h"
#include "remind/LoginReminder.h"

#include <QFileInfo>

namespace {

bool startsTheReminder(const LoginReminder::Entry &entry)
{
    return entry.on && !entry.program.isEmpty();
}

std::optional<QString> calendarOf(const LoginReminder::Entry &entry)
{
    // An entry that does not start the reminder keeps no calendar, whatever its arguments name.
    return startsTheReminder(entry) ? LoginReminder::icsFile(entry.arguments) : std::nullopt;
}

} // namespace

AutostartFollower::AutostartFollower(std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle);
    connect(&m_settle, &QTimer::timeout, this, &AutostartFollower::seen);
    const auto changed = [this] {
        // The timer is not restarted, so a burst of changes gets one read, a settle interval after
        // its first change.
        if (!m_settle.isActive())
            m_settle.start();
    };
    connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&m_watch, &QFileSystemWatcher::fileChanged, this, changed);
}

void AutostartFollower::start()
{
    const LoginReminder::Entry entry = LoginReminder::read();
    m_calendar = calendarOf(entry);
    m_on = startsTheReminder(entry);
    watch();
}

void AutostartFollower::seen()
{
    // A file replaced by a rename drops out of the watcher, so the watches are set again before
    // each read.
    watch();
    const LoginReminder::Entry entry = LoginReminder::read();
    const bool on = startsTheReminder(entry);
    // Off counts only when the entry was read without error: an entry that cannot be read does not
    // end the reminder.
    if (m_on && !on && entry.error.isEmpty()) {
        m_on = false;
        emit turnedOff();
        return;
    }
    m_on = on;
    const std::optional<QString> calendar = calendarOf(entry);
    // No calendar and an empty path compare unequal here, even though both are signalled as an
    // empty string.
    if (calendar == m_calendar)
        return;
    m_calendar = calendar;
    qCInfo(lcRemind).noquote() << "the autostart entry now keeps the calendar" << calendar.value_or(QString());
    emit calendarFileChanged(calendar.value_or(QString()));
}

void AutostartFollower::watch()
{
    // The folder's watch sees an entry replaced by a rename; the file's own sees one edited in place.
    const QString entry = LoginReminder::userEntryPath();
    const QString folder = DataFileWatch::nearestFolder(QFileInfo(entry).absolutePath());
    if (!m_watch.directories().isEmpty())
        m_watch.removePaths(m_watch.directories());
    if (!m_watch.files().isEmpty())
        m_watch.removePaths(m_watch.files());
    if (!m_watch.addPath(folder))
        qCInfo(lcRemind).noquote() << "the folder" << folder << "cannot be watched for the autostart entry";
    // An entry that does not exist yet is watched only through its folder, and its file is added
    // on the read that follows its creation.
    if (QFileInfo::exists(entry))
        m_watch.addPath(entry);
}
