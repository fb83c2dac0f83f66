/*
 * Shows and switches the login reminder, lists what is due, and sends a test notification. Each
 * query reads the autostart entry afresh through LoginReminder::read, so the page keeps no copy of
 * it, and refresh turns that entry into the checkbox and a sentence about its state. Ticking the
 * box first writes the entry and only then starts or ends a detached reminder process. That
 * process is tracked by its id and its start time, so stopStaying signals no other process. The
 * due listing and the test notification run on worker threads; their watchers put the results in
 * the list or the status label and enable the buttons again, and the destructor waits for both.
 */
#include "connect/RemindPage.h"

#include "connect/ConnectLog.h"
#include "duerule/DueRule.h"
#include "remind/LoginReminder.h"
#include "remind/StayLock.h"
#include "remind/desktop/DesktopNotifier.h"
#include "store/StoreError.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>

namespace {

// When the process started, in the system's clock ticks since boot (/proc/PID/stat's 22nd field); empty when it is
// gone.
QByteArray startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command's name, in parentheses, may hold blanks: the fields are counted after its last parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // mid skips the last ')' and the blank after it, so index 0 is field 3 (the state) and index
    // 19 is field 22. A short line gives an empty array, just as a file that cannot be opened
    // does.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

} // namespace

// Every child widget is given the page as parent, so Qt deletes them with it. The constructor ends
// with refresh, so the box and the state text match the entry before the page is shown.
RemindPage::RemindPage(const QString &folder, const QString &programDir, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_programDir(programDir)
    , m_atLogin(new QCheckBox(tr("Remind me of birthdays when I &log in"), this))
    , m_loginState(new QLabel(this))
    , m_showDue(new QPushButton(tr("Show what is &due"), this))
    , m_due(new QListWidget(this))
    , m_test(new QPushButton(tr("Show a &test notification"), this))
    , m_status(new QLabel(this))
{
    // The accessible names are the visible texts without the mnemonic '&'.
    m_atLogin->setAccessibleName(tr("Remind me of birthdays when I log in"));
    // A label is read by its text; the name is for finding it.
    m_loginState->setObjectName(QStringLiteral("Login reminder state"));
    // Plain text, so an error message or a path taken from the entry is never read as markup.
    m_loginState->setTextFormat(Qt::PlainText);
    m_loginState->setWordWrap(true);
    m_showDue->setAccessibleName(tr("Show what is due"));
    m_due->setAccessibleName(tr("Reminders due"));
    m_test->setAccessibleName(tr("Show a test notification"));
    m_status->setObjectName(QStringLiteral("Notification status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_atLogin);
    layout->addWidget(m_loginState);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_showDue);
    buttons->addWidget(m_test);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The due list has stretch factor 1, so it alone takes the page's extra height.
    layout->addWidget(m_due, 1);
    layout->addWidget(m_status);

    // clicked and not toggled: only the user's click writes the entry, while refresh's setChecked
    // never calls setOn.
    connect(m_atLogin, &QCheckBox::clicked, this, &RemindPage::setOn);
    connect(m_showDue, &QPushButton::clicked, this, &RemindPage::showDue);
    connect(m_test, &QPushButton::clicked, this, &RemindPage::testNotification);
    // Runs on the GUI thread once the worker's list is ready; when the list has lines, the first
    // one is made current.
    connect(&m_dueWork, &QFutureWatcher<QStringList>::finished, this, [this] {
        m_due->clear();
        m_due->addItems(m_dueWork.result());
        m_showDue->setEnabled(true);
        if (m_due->count() > 0)
            m_due->setCurrentRow(0);
    });
    connect(&m_testWork, &QFutureWatcher<QString>::finished, this, [this] {
        m_status->setText(m_testWork.result());
        m_test->setEnabled(true);
    });
    refresh();
}

// Blocks until a due listing or test notification still running has finished, so neither watcher
// is destroyed while its future runs.
RemindPage::~RemindPage()
{
    m_dueWork.waitForFinished();
    m_testWork.waitForFinished();
}

// The program named in the login entry comes first. With none, the reminder executable beside this
// program is used, else the bare name, to be found on the PATH when it is started.
QString RemindPage::reminderProgram() const
{
    const LoginReminder::Entry entry = LoginReminder::read();
    if (!entry.program.isEmpty())
        return entry.program;
    // The reminder installed beside this program, else the one on the PATH.
    const QString beside = QDir(m_programDir).filePath(QStringLiteral("almanook_remind"));
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("almanook_remind");
}

QStringList RemindPage::arguments() const
{
    const LoginReminder::Entry entry = LoginReminder::read();
    // With no program in the entry the options are --stay alone; otherwise they are the entry's
    // own arguments, which may be empty.
    return entry.program.isEmpty() ? QStringList {QStringLiteral("--stay")} : entry.arguments;
}

bool RemindPage::isOn() const
{
    const LoginReminder::Entry entry = LoginReminder::read();
    // An entry that is switched on but names no program counts as off, matching the checkbox in
    // refresh.
    return entry.on && !entry.program.isEmpty();
}

// The cases are tried in order: a read error hides all else; then no entry; then an entry switched
// on that names no program; then an entry switched off. Only after these does the folder's lock
// tell "runs now" from "next login".
void RemindPage::refresh()
{
    const LoginReminder::Entry entry = LoginReminder::read();
    m_atLogin->setChecked(entry.on && !entry.program.isEmpty());
    QString state;
    if (!entry.error.isEmpty())
        state = entry.error;
    else if (entry.path.isEmpty())
        state = tr("No reminder is set up to start at login.");
    else if (entry.on && entry.program.isEmpty())
        state = tr("The login entry %1 starts no program, so the reminder does not start at login.")
                    .arg(QDir::toNativeSeparators(entry.path));
    else if (!entry.on)
        state = tr("The reminder does not start at login.");
    else
        state = StayLock::heldElsewhere(m_folder) ? tr("The reminder runs now and starts at each login.")
                                                  : tr("The reminder starts at your next login.");
    m_loginState->setText(state);
}

QString RemindPage::setArguments(const QStringList &arguments)
{
    const LoginReminder::Entry entry = LoginReminder::read();
    // The switch keeps its state, except that with no entry yet the new entry is written switched
    // on. The message from write (empty on success) is returned after refresh has shown the new
    // state.
    const bool on = entry.path.isEmpty() || entry.on;
    // A staying reminder that runs follows its entry's changes itself: none is ended or started for them.
    const QString error = LoginReminder::write(on, reminderProgram(), arguments);
    refresh();
    return error;
}

void RemindPage::setOn(bool on)
{
    const QString error = LoginReminder::write(on, reminderProgram(), arguments());
    // When the write fails, the message stays in the status label and refresh sets the box back to
    // what the entry holds. No process is started or ended.
    if (!error.isEmpty()) {
        m_status->setText(error);
        refresh();
        return;
    }
    if (on)
        startStaying();
    else
        stopStaying();
    refresh();
}

void RemindPage::startStaying()
{
    // A reminder that already holds the folder's lock, whether this window started it or not, is
    // left alone, so no second one is started.
    if (StayLock::heldElsewhere(m_folder))
        return;
    QString program = reminderProgram();
    // A name with no slash is looked up on the PATH; when it is not found the program is empty and
    // the start is reported as failed.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    qint64 pid = 0;
    if (program.isEmpty() || !QProcess::startDetached(program, arguments(), QString(), &pid)) {
        m_status->setText(tr("The reminder could not be started now; it starts at your next login."));
        return;
    }
    // The id and its start time together identify the process for stopStaying. If the process is
    // already gone, the start time is empty and stopStaying sends nothing.
    m_started = pid;
    m_startedAt = startTimeOf(pid);
    qCInfo(lcConnect) << "Staying reminder started:" << program << pid;
}

void RemindPage::stopStaying()
{
    // Nothing is ended when this window started no reminder; one started elsewhere keeps running.
    if (m_started == 0)
        return;
    // Only the reminder this window started: the same process, by its id and its start time.
    if (!m_startedAt.isEmpty() && startTimeOf(m_started) == m_startedAt)
        ::kill(pid_t(m_started), SIGTERM);
    // Cleared whether or not the signal was sent, so a later stop cannot reach a process that has
    // taken over the id.
    m_started = 0;
    m_startedAt.clear();
}

void RemindPage::showDue()
{
    // Disabled until the watcher's finished handler enables it again, so one listing runs at a
    // time.
    m_showDue->setEnabled(false);
    // The folder is copied into the lambda, so the worker thread reads no member of the page.
    const QString folder = m_folder;
    m_dueWork.setFuture(QtConcurrent::run([folder] {
        try {
            // A StoreError raised while the records are read becomes the list's only line.
            const DueRule::Report report = DueRule::reportFolder(folder, QDate::currentDate(), {});
            if (report.isEmpty())
                return QStringList {tr("Nothing is due in the next two weeks.")};
            // The report's lines come first, then its notes.
            return report.lines + report.notes;
        } catch (const StoreError &error) {
            return QStringList {error.message()};
        }
    }));
}

void RemindPage::testNotification()
{
    // The notifier is built on the worker thread on the session bus; the watcher's handler shows
    // the returned sentence.
    m_test->setEnabled(false);
    m_testWork.setFuture(QtConcurrent::run([] {
        DesktopNotifier notifier(QDBusConnection::sessionBus());
        DueRule::Report report;
        report.lines.append(tr("This is how Almanook reminds you of a birthday."));
        if (notifier.notify(report))
            return tr("A test notification was sent.");
        // After a failed notify, an empty lastError is taken to mean no service answered;
        // otherwise the service's reason is quoted.
        const QString why = notifier.lastError();
        return why.isEmpty() ? tr("There is no notification service in this session, so reminders are not shown "
                                  "as notifications.")
                             : tr("The notification service refused the notification: %1").arg(why);
    }));
}
