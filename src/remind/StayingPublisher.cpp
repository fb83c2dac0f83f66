/*
 * Keeps the records published to the calendar server while the reminder stays. Three triggers feed
 * publishNow: a new date from setToday, a settled change of the data file, and a settled change of
 * the server settings or the autostart entry seen by settingsSeen. Each run goes to m_job, and
 * finished reports it, schedules a retry and reruns any publication that could not start
 * meanwhile. Failures, notes and the growing pause are kept as state between runs, and reset by a
 * success or by new settings.
 */
#include "remind/StayingPublisher.h"

#include "duerule/RemindLog.h"
#include "remind/LoginReminder.h"
#include "remind/desktop/Notifier.h"
#include "store/TerminalOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString Name = QStringLiteral("almanook_remind");
const QString AutostartEntry = QStringLiteral("almanook-remind.desktop");

// The same folder is read in setToday and settingsSeen and watched in watchSettings, so an entry's
// appearance or removal is compared against one place.
QString autostartFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

} // namespace

StayingPublisher::StayingPublisher(QString folder, QString version, QTextStream &err, Notifier *notifier,
                                   QObject *parent)
    : StayingPublisher(std::move(folder), std::move(version), err, notifier, Timing {}, parent)
{
}

StayingPublisher::StayingPublisher(QString folder, QString version, QTextStream &err, Notifier *notifier, Timing timing,
                                   QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_version(std::move(version))
    , m_err(err)
    , m_notifier(notifier)
    , m_timing(timing)
    , m_data(m_folder, timing.settle)
    , m_pause(timing.firstPause)
{
    connect(&m_data, &DataFileWatch::changed, this, &StayingPublisher::publishNow);
    m_settingsSettle.setSingleShot(true);
    m_settingsSettle.setInterval(timing.settle);
    connect(&m_settingsSettle, &QTimer::timeout, this, &StayingPublisher::settingsSeen);
    // Starts the settle timer only if it is idle, so a burst of changes gives one settingsSeen a
    // settle after the first change, not after the last.
    const auto seen = [this] {
        if (!m_settingsSettle.isActive())
            m_settingsSettle.start();
    };
    connect(&m_settingsWatch, &QFileSystemWatcher::directoryChanged, this, seen);
    connect(&m_settingsWatch, &QFileSystemWatcher::fileChanged, this, seen);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &StayingPublisher::publishNow);
    connect(&m_job, &PublishJob::finished, this, &StayingPublisher::finished);
}

std::optional<bool> StayingPublisher::autostartAsks(const QString &folder)
{
    // Read as the desktop and the Connect window read it: its quoting, and GNOME's switch as well as Hidden.
    const QString path = QDir(folder).filePath(AutostartEntry);
    // Nothing, a missing or an unreadable entry alike, means "no say": settingsSeen then leaves
    // m_on as it is.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const LoginReminder::Entry entry = LoginReminder::readEntry(path);
    if (!entry.error.isEmpty())
        return std::nullopt;
    return entry.on && LoginReminder::publishes(entry.arguments);
}

void StayingPublisher::setToday(QDate today)
{
    // An invalid m_today marks the first call; the settings and entry read here are the baseline
    // that settingsSeen compares against.
    if (!m_today.isValid()) {
        m_settings = ServerSettings::load(m_folder);
        m_autostart = autostartAsks(autostartFolder());
        watchSettings();
    }
    m_today = today;
    m_data.settle();
    publishNow();
}

void StayingPublisher::publishNow()
{
    m_data.watch();
    if (!m_on || !m_today.isValid())
        return;
    m_retry.stop();
    // A start refused while a job runs is not lost: finished sees m_again and calls publishNow
    // once more.
    if (!m_job.start(m_folder, m_today, m_version))
        m_again = true;
}

void StayingPublisher::finished()
{
    const Publisher::Result &result = m_job.result();
    QStringList notes;
    for (const QString &note : result.notes) {
        notes.append(note);
        if (m_notesSaid.contains(note))
            qCInfo(lcRemind).noquote() << "said before:" << note;
        else
            m_err << Name << ": " << TerminalOutput::visible(note) << Qt::endl;
    }
    // Replaced, not appended to, so a note that is absent from one result is printed again if it
    // comes back later.
    m_notesSaid = notes;
    if (result.status == Publisher::Result::Done) {
        if (!m_failureSaid.isEmpty())
            m_err << Name << ": The records are published again." << Qt::endl;
        // Only withdrawn when say's notification was actually shown.
        if (m_notified && m_notifier)
            m_notifier->withdraw();
        m_failureSaid.clear();
        m_notified = false;
        m_pause = m_timing.firstPause;
    } else if (result.status == Publisher::Result::NotSetUp) {
        // Forgotten, or never set up: nothing to try again until the settings change.
        say(result.error, result.error, false);
    } else {
        // Unlike NotSetUp, this failure is notified and retried.
        say(result.error, result.error, true);
        m_retry.start(m_pause);
        qCInfo(lcRemind) << "the publication is tried again in" << m_pause.count() / 1000 << "s";
        // With the defaults the pauses run 1, 2, 4, 8, 16, 32 minutes, then 60 (64 capped) for
        // every later retry until a success resets them.
        m_pause = std::min(m_pause * 2, m_timing.longestPause);
    }
    emit published(result);
    if (m_again) {
        m_again = false;
        publishNow();
    }
}

void StayingPublisher::say(const QString &cause, const QString &message, bool notify)
{
    // Repeats of the last cause go only to the log; a success or new settings clear m_failureSaid
    // so the next failure is said in full.
    if (cause == m_failureSaid) {
        qCInfo(lcRemind).noquote() << "the publication failed again:" << message;
        return;
    }
    m_failureSaid = cause;
    m_err << Name << ": " << TerminalOutput::visible(message) << Qt::endl;
    if (notify && m_notifier) {
        DueRule::Report report;
        report.notes << message;
        m_notified = m_notifier->notify(report);
    }
}

void StayingPublisher::settingsSeen()
{
    watchSettings();
    // The autostart entry decides only by what it changes to: a reminder started by hand publishes while the entry
    // stays as it was.
    const std::optional<bool> asks = autostartAsks(autostartFolder());
    bool start = false;
    // Only a change counts. Started by hand with --caldav and no entry, m_autostart stays empty
    // and publishing goes on; an entry turning off sets m_on false, and publishNow then returns
    // early, including when a pending retry fires.
    if (asks != m_autostart) {
        m_autostart = asks;
        if (asks) {
            if (*asks != m_on)
                m_err << Name << ": "
                      << (*asks ? QStringLiteral("The autostart entry asks for the publication again: it goes on.")
                                : QStringLiteral("The autostart entry no longer asks for the publication: it "
                                                 "stops."))
                      << Qt::endl;
            // Only turning on starts a publication here; turning off just stops later ones.
            start = *asks && !m_on;
            m_on = *asks;
        }
    }
    const std::optional<ServerSettings> settings = ServerSettings::load(m_folder);
    // Any difference, including settings appearing or vanishing, clears what was said and the
    // pause, and publishes at once.
    if (settings != m_settings) {
        // Set up anew, or forgotten: what was said of the old settings is past.
        m_settings = settings;
        m_failureSaid.clear();
        m_notesSaid.clear();
        m_pause = m_timing.firstPause;
        start = true;
    }
    if (start)
        publishNow();
}

void StayingPublisher::watchSettings()
{
    const QStringList folders {DataFileWatch::nearestFolder(QFileInfo(ServerSettings::filePath()).absolutePath()),
                               DataFileWatch::nearestFolder(autostartFolder())};
    // Kept in sync rather than rebuilt, so a folder already watched does not lose its watch.
    const QStringList watched = m_settingsWatch.directories();
    for (const QString &folder : watched) {
        if (!folders.contains(folder))
            m_settingsWatch.removePath(folder);
    }
    for (const QString &folder : folders) {
        if (!watched.contains(folder) && !m_settingsWatch.addPath(folder))
            qCInfo(lcRemind).noquote() << "the folder" << folder << "cannot be watched for new settings";
    }
    // QSettings replaces its file by a rename, which the folder's watch sees; an entry edited in place is seen by
    // the file's own.
    if (!m_settingsWatch.files().isEmpty())
        m_settingsWatch.removePaths(m_settingsWatch.files());
    // Re-added on each call, so an entry created after start is watched from the next settingsSeen
    // on.
    if (const QString entry = QDir(autostartFolder()).filePath(AutostartEntry); QFileInfo::exists(entry))
        m_settingsWatch.addPath(entry);
}
