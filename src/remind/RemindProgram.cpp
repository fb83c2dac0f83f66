#include "remind/RemindProgram.h"

#include "duerule/RemindLog.h"
#include "remind/AutostartFollower.h"
#include "remind/CalDavCommands.h"
#include "remind/CalendarFile.h"
#include "remind/RemindOptions.h"
#include "remind/StayLock.h"
#include "remind/desktop/BusConnection.h"
#include "remind/desktop/DesktopNotifier.h"
#include "remind/desktop/SessionWatch.h"
#include "store/DataFileReader.h"
#include "store/StoreError.h"
#include "store/TerminalOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <exception>
#include <optional>

namespace RemindProgram {

namespace {
const QString Name = QStringLiteral("almanook_remind");
} // namespace

Reminding::Reminding(QString folder, QTextStream &out, QTextStream &err, Notifier *notifier)
    : m_folder(std::move(folder))
    , m_out(out)
    , m_err(err)
    , m_notifier(notifier)
{
}

Reminding::Result Reminding::remind(QDate today, DueRule::Window window)
{
    // Whatever waited is out of date now.
    m_unsent.reset();
    m_errorShown.clear();
    DueRule::Report report;
    try {
        report = DueRule::reportFolder(m_folder, today, window);
    } catch (const StoreError &error) {
        unreadable(error.message());
        return Result::Unreadable;
    } catch (const std::exception &error) {
        // Memory for a huge hostile file, say: said as any unreadable file, and a staying reminder stays for the
        // next reading.
        unreadable(QStringLiteral("%1 could not be read: %2")
                       .arg(QDir::toNativeSeparators(QDir(m_folder).filePath(DataFileReader::DataFileName)),
                            QString::fromLocal8Bit(error.what())));
        return Result::Unreadable;
    }
    if (report.isEmpty()) {
        if (m_staying && m_notifier)
            m_notifier->withdraw();
        return Result::NothingToSay;
    }
    // Printed first: a notification service that hangs keeps nothing from the terminal.
    for (const QString &line : std::as_const(report.lines))
        m_out << line << '\n';
    for (const QString &note : std::as_const(report.notes))
        m_out << note << '\n';
    const QString outputError = TerminalOutput::writeError(m_out);
    if (!outputError.isEmpty()) {
        // Nobody reads a staying reminder's output: its notification is what counts.
        if (m_staying)
            qCInfo(lcRemind).noquote() << "the reminders could not be printed:" << outputError;
        else
            m_err << Name << ": standard output could not be written: " << outputError << Qt::endl;
    }
    notify(report);
    return outputError.isEmpty() || m_staying ? Result::Reminded : Result::NotPrinted;
}

void Reminding::unreadable(const QString &message)
{
    m_err << Name << ": " << TerminalOutput::visible(message) << Qt::endl;
    if (m_staying) {
        DueRule::Report report;
        report.notes << message;
        notify(report);
    }
}

void Reminding::notify(const DueRule::Report &report)
{
    if (!m_notifier || m_notifier->notify(report))
        return;
    if (m_staying)
        m_unsent = report;
    tellNotShown();
}

void Reminding::notifyUnsent()
{
    if (!m_unsent || !m_notifier)
        return;
    if (m_notifier->notify(*m_unsent))
        m_unsent.reset();
    else
        tellNotShown();
}

void Reminding::tellNotShown()
{
    // Said once a day for each error: a staying reminder tries again each minute.
    const QString error = m_notifier->lastError();
    if (error.isEmpty())
        return;
    if (error == m_errorShown) {
        qCInfo(lcRemind).noquote() << "the notification was not shown again:" << error;
        return;
    }
    m_errorShown = error;
    m_err << Name << ": the notification was not shown: " << error << Qt::endl;
}

std::unique_ptr<StayingReminder> stayingReminder(const Clock &clock, Reminding &reminding,
                                                 std::chrono::milliseconds interval, CalendarKeeper *calendar,
                                                 StayingPublisher *publisher)
{
    reminding.setStaying(true);
    auto staying = std::make_unique<StayingReminder>(
        clock,
        [&reminding, calendar, publisher](QDate today) {
            reminding.remind(today);
            if (calendar)
                calendar->setToday(today);
            if (publisher)
                publisher->setToday(today);
        },
        interval);
    QObject::connect(staying.get(), &StayingReminder::sameDate, staying.get(),
                     [&reminding] { reminding.notifyUnsent(); });
    return staying;
}

namespace {

int stay(const RemindOptions &options, const QString &folder, QTextStream &out, QTextStream &err)
{
    StayLock lock(folder);
    switch (lock.claim()) {
    case StayLock::Result::Claimed:
        break;
    case StayLock::Result::HeldElsewhere:
        err << Name << ": a staying reminder already runs for "
            << TerminalOutput::visible(QDir::toNativeSeparators(folder)) << Qt::endl;
        return AlreadyStaying;
    case StayLock::Result::Unavailable:
        // Better two reminders than none.
        err << Name << ": cannot make " << TerminalOutput::visible(QDir::toNativeSeparators(lock.path()))
            << ", so a second staying reminder would not be refused" << Qt::endl;
        break;
    }
    // The buses come after the first reminder, which a bus that never answers must not hold back. The session
    // bus is connected once, for the notifications and to end with.
    std::optional<std::optional<QDBusConnection>> session;
    const auto sessionBus = [&session] {
        if (!session)
            session = BusConnection::answeringBus(QDBusConnection::SessionBus);
        return *session;
    };
    std::optional<DesktopNotifier> notifier;
    if (options.notify)
        notifier.emplace(sessionBus);
    Reminding reminding(folder, out, err, notifier ? &*notifier : nullptr);
    // The calendar file and the publication are there from the start, idle until asked for: the autostart entry
    // may ask for them later (the Connect window's choices), and its changes are taken at once.
    CalendarKeeper calendar(folder, options.ics.value_or(QString()), QCoreApplication::applicationVersion(), err);
    AutostartFollower entry(DataFileWatch::DefaultSettle);
    QObject::connect(&entry, &AutostartFollower::calendarFileChanged, &calendar, &CalendarKeeper::setPath);
    QObject::connect(&entry, &AutostartFollower::turnedOff, QCoreApplication::instance(), [&err] {
        err << Name << ": the reminder at login was turned off: this reminder ends too." << Qt::endl;
        QCoreApplication::quit();
    });
    entry.start();
    // A notifier of its own: a failure of the server does not replace today's reminders.
    std::optional<DesktopNotifier> serverNotifier;
    if (options.notify)
        serverNotifier.emplace(sessionBus);
    StayingPublisher publisher(folder, QCoreApplication::applicationVersion(), err,
                               serverNotifier ? &*serverNotifier : nullptr);
    publisher.setOn(options.caldav);
    SystemClock clock;
    const auto staying = stayingReminder(clock, reminding, StayingReminder::DefaultInterval, &calendar, &publisher);
    // Ends with the session, so that the next login's reminder is not refused; the lock is let go as this returns.
    SessionWatch watch;
    QObject::connect(&watch, &SessionWatch::woke, staying.get(), &StayingReminder::check);
    QObject::connect(&watch, &SessionWatch::sessionEnded, staying.get(), &StayingReminder::stop);
    QObject::connect(&watch, &SessionWatch::sessionEnded, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    staying->start();
    // Without a session bus there is no session to end with, and it stays; without a system bus the date is still
    // looked at each minute.
    if (const std::optional<QDBusConnection> bus = sessionBus(); !bus || !watch.endWithSession(*bus))
        qCInfo(lcRemind) << "no session bus to end with: staying until stopped";
    const std::optional<QDBusConnection> system = BusConnection::answeringBus(QDBusConnection::SystemBus);
    if (!system || !watch.watchSleep(*system))
        qCInfo(lcRemind) << "not told when the machine wakes: the date is looked at each minute only";
    return QCoreApplication::exec();
}

// Writes the calendar of every record once. The notes go to standard error: standard output may carry the
// calendar.
int exportCalendar(const QString &path, QDate today, const QString &folder, QTextStream &out, QTextStream &err)
{
    CalendarExport::Calendar calendar;
    try {
        calendar = CalendarExport::ofFolder(folder, today, QCoreApplication::applicationVersion());
    } catch (const StoreError &error) {
        err << Name << ": " << TerminalOutput::visible(error.message()) << Qt::endl;
        return FileUnreadable;
    } catch (const std::exception &error) {
        err << Name << ": "
            << QStringLiteral("%1 could not be read: %2")
                   .arg(QDir::toNativeSeparators(QDir(folder).filePath(DataFileReader::DataFileName)),
                        QString::fromLocal8Bit(error.what()))
            << Qt::endl;
        return FileUnreadable;
    }
    for (const QString &note : std::as_const(calendar.notes))
        err << Name << ": " << note << Qt::endl;
    if (path == QLatin1String("-")) {
        // The calendar's bytes as they are, not through the stream's encoding.
        out.flush();
        QIODevice *device = out.device();
        if (!device) {
            out << QString::fromUtf8(calendar.text) << Qt::flush;
            return Done;
        }
        auto *file = qobject_cast<QFileDevice *>(device);
        if (device->write(calendar.text) != calendar.text.size() || (file && !file->flush())) {
            err << Name << ": the calendar could not be written to standard output: " << device->errorString()
                << Qt::endl;
            return FileUnreadable;
        }
        return Done;
    }
    const CalendarFile::Written written = CalendarFile::write(path, calendar.text, folder);
    if (!written.error.isEmpty()) {
        err << Name << ": " << TerminalOutput::visible(written.error) << Qt::endl;
        return FileUnreadable;
    }
    return Done;
}

} // namespace

int run(const QStringList &arguments, const QString &folder, QTextStream &out, QTextStream &err)
{
    const ParsedRemindOptions parsed = RemindOptions::parse(arguments);
    if (!parsed.options) {
        err << TerminalOutput::visible(parsed.error) << '\n' << "Try \"" << Name << " --help\"." << Qt::endl;
        return BadUsage;
    }
    const RemindOptions &options = *parsed.options;
    if (options.help || options.version) {
        if (options.help)
            out << RemindOptions::helpText();
        else
            out << Name << ' ' << QCoreApplication::applicationVersion() << '\n';
        if (const QString error = TerminalOutput::writeError(out); !error.isEmpty()) {
            err << Name << ": standard output could not be written: " << error << Qt::endl;
            return FileUnreadable;
        }
        return Done;
    }
    const QDate today = options.date.value_or(QDate::currentDate());
    if (options.caldavSetup)
        return CalDavCommands::setUp(options, folder, today, out, err);
    if (options.caldavForget)
        return CalDavCommands::forget(options, folder, out, err);
    if (options.caldav && !options.stay)
        return CalDavCommands::publish(folder, today, err);
    if (options.stay)
        return stay(options, folder, out, err);
    if (options.ics)
        return exportCalendar(*options.ics, options.date.value_or(QDate::currentDate()), folder, out, err);

    std::optional<DesktopNotifier> notifier;
    if (options.notify)
        notifier.emplace([] { return BusConnection::answeringBus(QDBusConnection::SessionBus); });
    Reminding reminding(folder, out, err, notifier ? &*notifier : nullptr);
    const auto result = reminding.remind(options.date.value_or(QDate::currentDate()), options.days);
    return result == Reminding::Result::Unreadable || result == Reminding::Result::NotPrinted ? FileUnreadable : Done;
}

} // namespace RemindProgram
