#pragma once

#include "duerule/DueRule.h"
#include "remind/CalendarKeeper.h"
#include "remind/StayingPublisher.h"
#include "remind/StayingReminder.h"
#include "remind/desktop/Notifier.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

// almanook_remind's work between its command line and Reminders: what a run prints, what it notifies and the
// exit status it ends with.
namespace RemindProgram {

enum ExitStatus : int {
    Done = 0, // also when nothing is due, and when there is no desktop session to notify
    FileUnreadable = 1, // the data file exists but cannot be read at all, or the calendar file or the output cannot
                        // be written
    BadUsage = 2, // an unknown option, a bad value, or options that do not go together
    AlreadyStaying = 3, // --stay while another staying reminder of the same folder runs
};

// One reminding: reads the folder's data file afresh, prints the lines and notes, and hands them to the
// notifier, if any. Nothing due and nothing to note: no output and no notification.
class Reminding
{
public:
    Reminding(QString folder, QTextStream &out, QTextStream &err, Notifier *notifier);

    // NotPrinted: standard output could not be written (said on standard error), for a reminder that does not stay.
    enum class Result { Reminded, NothingToSay, Unreadable, NotPrinted };
    Result remind(QDate today, DueRule::Window window = {});

    // A staying reminder's standard error is seen by nobody: it also says an unreadable file in a notification.
    // And it stays long enough to see a notification service start after it did (at login, say): what it could
    // not notify waits for `notifyUnsent`, until the next reminding.
    void setStaying(bool staying) { m_staying = staying; }
    void notifyUnsent();

private:
    void unreadable(const QString &message);
    void notify(const DueRule::Report &report);
    void tellNotShown();

    QString m_folder;
    QTextStream &m_out;
    QTextStream &m_err;
    Notifier *m_notifier;
    bool m_staying = false;
    std::optional<DueRule::Report> m_unsent;
    QString m_errorShown; // the notification service's error last printed, since the last reminding
};

// A staying reminder over `reminding`: each new date reminds, each look at the same date sends what waited. With
// a `calendar`, each new date also makes the calendar file again, after the reminding; with a `publisher`, each new
// date also starts a publication to the calendar server, which reminding does not wait for.
std::unique_ptr<StayingReminder> stayingReminder(const Clock &clock, Reminding &reminding,
                                                 std::chrono::milliseconds interval = StayingReminder::DefaultInterval,
                                                 CalendarKeeper *calendar = nullptr,
                                                 StayingPublisher *publisher = nullptr);

// The whole program for `arguments` (the program's name first) over the data file of `folder`. With --stay it
// runs the application's event loop and returns only when that ends.
int run(const QStringList &arguments, const QString &folder, QTextStream &out, QTextStream &err);

} // namespace RemindProgram
