#pragma once

#include "dav/Publication.h"
#include "dav/ServerSettings.h"
#include "remind/DataFileWatch.h"

#include <QDate>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <chrono>
#include <optional>

class Notifier;

// The records kept current on the user's calendar server while the reminder stays: published for each new date,
// soon after each change of the data file and at once when the server's settings change, each time on a thread of
// its own, so that reminding never waits on the network. A failure is said once for each cause, on standard error
// and in a notification of its own, and tried again at the next change or after a pause that grows from a minute to
// an hour. The autostart entry is followed too: an entry that stops asking for the publication stops it, one that
// asks for it again starts it.
class StayingPublisher : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds FirstPause = std::chrono::minutes(1);
    static constexpr std::chrono::milliseconds LongestPause = std::chrono::hours(1);

    struct Timing
    {
        std::chrono::milliseconds settle = DataFileWatch::DefaultSettle;
        std::chrono::milliseconds firstPause = FirstPause;
        std::chrono::milliseconds longestPause = LongestPause;
    };

    StayingPublisher(QString folder, QString version, QTextStream &err, Notifier *notifier, Timing timing,
                     QObject *parent = nullptr);
    StayingPublisher(QString folder, QString version, QTextStream &err, Notifier *notifier, QObject *parent = nullptr);

    // Publishes for `today` (the first call starts the watching).
    void setToday(QDate today);
    // Whether it publishes before the autostart entry says otherwise: a reminder started without --caldav begins
    // once its entry asks for it.
    void setOn(bool on) { m_on = on; }

    // The entry in `autostart` folder that starts the reminder, and whether it asks for the publication: nothing
    // when there is none.
    static std::optional<bool> autostartAsks(const QString &autostartFolder);

signals:
    // A publication ended (done or not): for tests and a window that shows it.
    void published(const Publisher::Result &result);

private:
    void publishNow();
    void finished();
    void settingsSeen();
    void watchSettings();
    void say(const QString &cause, const QString &message, bool notify);

    QString m_folder;
    QString m_version;
    QTextStream &m_err;
    Notifier *m_notifier;
    Timing m_timing;
    QDate m_today;
    DataFileWatch m_data;
    QFileSystemWatcher m_settingsWatch;
    QTimer m_settingsSettle;
    QTimer m_retry;
    std::chrono::milliseconds m_pause;
    PublishJob m_job;
    bool m_again = false; // a change came while a publication ran
    bool m_on = true;
    std::optional<bool> m_autostart;
    std::optional<ServerSettings> m_settings;
    QString m_failureSaid; // the cause said last, until a publication is done
    bool m_notified = false;
    QStringList m_notesSaid;
};
