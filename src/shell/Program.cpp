/*
 * Holds the running editor's program-wide services: the start-up pause and the process end as
 * replaceable functions, the folder's single-instance lock, the help key filter, and the mapping
 * from a data file protocol's outcome to the asking window's next step. The main window's load
 * drives start-up through claimSingleInstance, importHoldsTheFolder, pause and endNow. endNow
 * hides every window the registry made, releases the lock and ends the process, so start returns
 * false only when endProcess returns, as a test's may.
 */
#include "shell/Program.h"

#include "platform/CalendarWindow.h"
#include "platform/HelpKey.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBoxes.h"
#include "shell/FrmMain.h"
#include "shell/ShellLog.h"
#include "store/SingleInstance.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

Program::Program(const QString &appDir, MessageBoxes &messages, const QString &programDir)
    : ProgramContext(appDir, messages)
    , pause([this](int milliseconds) {
        // The deadline is taken before the work, so the work's time counts toward the pause: with
        // 3000 ms and 400 ms of work, the sleep is about 2600 ms.
        const QDeadlineTimer end(milliseconds, Qt::PreciseTimer);
        // The exchange empties pauseWork, so the work runs once; a later pause only sleeps.
        if (const auto work = std::exchange(pauseWork, {}))
            work();
        // To the nanosecond: a whole number of milliseconds left would round up, and the pause would last longer.
        std::this_thread::sleep_for(end.remainingTimeAsDuration());
    })
    , endProcess([] {
        // std::_Exit runs no destructors or exit handlers and leaves the flushing of C streams to
        // the implementation, so pending output is flushed first.
        std::fflush(nullptr);
        std::_Exit(0);
    })
    , m_programDir(programDir.isEmpty() ? appDir : programDir)
    , m_instance(std::make_unique<SingleInstance>(appDir))
    , m_helpKey(new HelpKey([this](int topic) { openHelp(topic); }, this))
{
    // Filtering at the application lets the help key reach the help from every window; the
    // destructor takes the filter off again.
    qApp->installEventFilter(m_helpKey);
}

Program::~Program()
{
    qApp->removeEventFilter(m_helpKey);
}

bool Program::start()
{
    windows.frmMain();
    return !m_ending;
}

bool Program::claimSingleInstance()
{
    return m_instance->claim();
}

bool Program::importHoldsTheFolder() const
{
    // The Connect window holds the lock as an import does, while it adds records.
    return m_instance->holder() == QLatin1String("almanook_import")
        || m_instance->holder() == QLatin1String("almanook_connect");
}

void Program::endNow()
{
    // Set first, so that start, and anything asking ending() while the windows hide, sees the end.
    m_ending = true;
    windows.hideAll();
    // Released before the process ends, so the next editor of this folder can claim it.
    m_instance->release();
    endProcess();
}

void Program::recoverDamagedFile(QWidget *parent)
{
    // The user is told before the backup is put in place; whether the restore works or not, the
    // program ends after it.
    messages.show(parent,
                  {store.damagedFileMessage(),
                   QStringLiteral("Fix in Progress!!!"),
                   MessageBoxes::Icon::Exclamation,
                   {MessageBoxes::Button::Ok},
                   MessageBoxes::Button::Ok});
    try {
        store.RestoreBackup();
        // The program ends at once: what went wrong after the files were in place (a folder not flushed) is
        // only logged.
        for (const QString &warning : store.takeWarnings())
            qCInfo(lcShell) << "After the recovery:" << warning;
    } catch (const StoreError &error) {
        messages.whoa(parent,
                      error.message()
                          + QStringLiteral(" The back up could not take the data file's place; both files "
                                           "are still there."));
    }
    endNow();
}

ProgramContext::Next Program::report(const DataFileProtocols::Outcome &outcome, QWidget *parent)
{
    using Outcome = DataFileProtocols::Outcome;
    // Only Done goes on, and a Done with a message still shows it. A damaged file recovers and
    // ends the program, and Ended is returned should the end return.
    switch (outcome.kind) {
    case Outcome::Done:
        if (!outcome.message.isEmpty())
            messages.whoa(parent, outcome.message);
        return Next::GoOn;
    case Outcome::NoEntries:
    case Outcome::Failed:
        messages.whoa(parent, outcome.message);
        return Next::Refused;
    case Outcome::ChangedElsewhere:
        messages.whoa(parent, outcome.message);
        return Next::Stale;
    case Outcome::Damaged:
        recoverDamagedFile(parent);
        return Next::Ended;
    }
    return Next::Refused;
}

QString Program::helpFile() const
{
    const QString name = QStringLiteral("almanook_help.html");
    const QString beside = QDir(m_programDir).filePath(name);
    const QString shared = QDir(m_programDir).filePath(QStringLiteral("../share/almanook/") + name);
    // The shared place is taken only when the file is missing beside the program and present
    // there; cleanPath folds the "..", so /usr/bin/../share/almanook/almanook_help.html becomes
    // /usr/share/almanook/almanook_help.html.
    if (!QFileInfo(beside).isFile() && QFileInfo(shared).isFile())
        return QDir::cleanPath(shared);
    return beside;
}

void Program::openHelp(int topic)
{
    if (!windows.help().showTopic(topic))
        messages.whoa(QApplication::activeWindow(),
                      QStringLiteral("The help file almanook_help.html is missing from the editor's folder, so "
                                     "the help cannot be shown."));
}

void Program::openCalendar()
{
#ifdef Q_OS_WIN
    // The system's date and time panel, started with an argument list: no shell reads the command.
    QProcess::startDetached(QStringLiteral("rundll32.exe"),
                            {QStringLiteral("shell32.dll,Control_RunDLL"), QStringLiteral("timedate.cpl")});
#else
    windows.calendar().showToday();
#endif
}
