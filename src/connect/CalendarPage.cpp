/*
 * Runs a settings page with two parts: keeping an iCalendar file that the login reminder rewrites,
 * and publishing the records to a calendar server. Slow work runs on other threads through
 * QtConcurrent::run, watched by m_keeping (writing the file) and m_settingUp (server set-up),
 * while publication runs in m_job. Each finished handler writes its message into a status label
 * and then calls refresh(), which rebuilds the buttons and labels from the reminder's arguments,
 * the saved server settings and the publish state. The reminder's argument list is state shared
 * with RemindPage: keeping, stopping and connecting each rewrite it through setArguments, which
 * returns an empty string on success.
 */
#include "connect/CalendarPage.h"

#include "connect/ConnectLog.h"
#include "connect/RemindPage.h"
#include "dav/DavClient.h"
#include "dav/PublishState.h"
#include "dav/ServerSettings.h"
#include "duerule/CalendarExport.h"
#include "remind/CalendarFile.h"
#include "remind/LoginReminder.h"
#include "store/Counted.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

CalendarPage::CalendarPage(const QString &folder, RemindPage &reminder, QWidget *parent)
    : QWidget(parent)
    , m_folder(folder)
    , m_reminder(reminder)
    , m_file(new QLineEdit(this))
    , m_choose(new QPushButton(tr("C&hoose..."), this))
    , m_keep(new QPushButton(tr("&Keep this calendar file"), this))
    , m_stop(new QPushButton(tr("&Stop keeping it"), this))
    , m_copy(new QPushButton(tr("C&opy its address"), this))
    , m_fileStatus(new QLabel(this))
    , m_server(new QLineEdit(this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_trust(new QCheckBox(this))
    , m_connect(new QPushButton(tr("Co&nnect"), this))
    , m_publish(new QPushButton(tr("&Publish now"), this))
    , m_progress(new QProgressBar(this))
    , m_serverStatus(new QLabel(this))
    , m_lastPublication(new QLabel(this))
{
    m_file->setAccessibleName(tr("Calendar file"));
    // The placeholder is also the path keepFile uses when the field is empty, and where
    // chooseFile's dialog starts.
    m_file->setPlaceholderText(QDir::home().filePath(QStringLiteral("almanook.ics")));
    m_choose->setAccessibleName(tr("Choose the calendar file"));
    m_keep->setAccessibleName(tr("Keep this calendar file"));
    m_stop->setAccessibleName(tr("Stop keeping the calendar file"));
    m_copy->setAccessibleName(tr("Copy the calendar file's address"));
    // A label is read by its text; the name is for finding it.
    m_fileStatus->setObjectName(QStringLiteral("Calendar file status"));
    // Plain text, so paths and server messages shown here are never taken as markup.
    m_fileStatus->setTextFormat(Qt::PlainText);
    m_fileStatus->setWordWrap(true);
    m_server->setAccessibleName(tr("Server address"));
    m_server->setPlaceholderText(tr("https://cloud.example.org/remote.php/dav"));
    m_user->setAccessibleName(tr("User name"));
    m_password->setAccessibleName(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("kept in your keyring, never in a file"));
    m_trust->setAccessibleName(tr("Trust this certificate"));
    m_trust->setObjectName(QStringLiteral("Trust this certificate"));
    // Stays hidden until connected() reports a certificate the system does not trust.
    m_trust->hide();
    m_connect->setAccessibleName(tr("Connect to the calendar server"));
    m_publish->setAccessibleName(tr("Publish now"));
    m_progress->setAccessibleName(tr("Publication progress"));
    // Shown only while setServerBusy(true) is in force.
    m_progress->hide();
    m_serverStatus->setObjectName(QStringLiteral("Calendar server status"));
    m_serverStatus->setTextFormat(Qt::PlainText);
    m_serverStatus->setWordWrap(true);
    m_serverStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lastPublication->setObjectName(QStringLiteral("Last publication"));
    m_lastPublication->setTextFormat(Qt::PlainText);
    m_lastPublication->setWordWrap(true);

    auto *fileBox = new QGroupBox(tr("Keep a calendar file"), this);
    auto *fileRow = new QHBoxLayout;
    auto *fileLabel = new QLabel(tr("&File:"), fileBox);
    fileLabel->setBuddy(m_file);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_choose);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(m_keep);
    fileButtons->addWidget(m_stop);
    fileButtons->addWidget(m_copy);
    fileButtons->addStretch();
    auto *howTo = new QLabel(tr("The login reminder keeps the file current. Subscribe to it read-only: in "
                                "Thunderbird, Calendar, New Calendar, On the Network, and the file's address (\"Copy "
                                "its address\"), Read Only; in Evolution, File, New, Calendar, type On This "
                                "Computer, \"Use an existing iCalendar (ics) file\" (GNOME Calendar shows the "
                                "calendars Evolution has)."),
                             fileBox);
    howTo->setWordWrap(true);
    auto *fileLayout = new QVBoxLayout(fileBox);
    fileLayout->addLayout(fileRow);
    fileLayout->addLayout(fileButtons);
    fileLayout->addWidget(howTo);
    fileLayout->addWidget(m_fileStatus);

    auto *serverBox = new QGroupBox(tr("Publish to my calendar server"), this);
    auto *form = new QFormLayout;
    form->addRow(tr("Server &address:"), m_server);
    form->addRow(tr("&User name:"), m_user);
    form->addRow(tr("Pass&word:"), m_password);
    auto *serverButtons = new QHBoxLayout;
    serverButtons->addWidget(m_connect);
    serverButtons->addWidget(m_publish);
    serverButtons->addStretch();
    auto *serverLayout = new QVBoxLayout(serverBox);
    serverLayout->addLayout(form);
    serverLayout->addWidget(m_trust);
    serverLayout->addLayout(serverButtons);
    serverLayout->addWidget(m_progress);
    serverLayout->addWidget(m_serverStatus);
    serverLayout->addWidget(m_lastPublication);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fileBox);
    layout->addWidget(serverBox);
    layout->addStretch();

    connect(m_choose, &QPushButton::clicked, this, &CalendarPage::chooseFile);
    connect(m_keep, &QPushButton::clicked, this, &CalendarPage::keepFile);
    connect(m_stop, &QPushButton::clicked, this, &CalendarPage::stopKeeping);
    connect(m_copy, &QPushButton::clicked, this, &CalendarPage::copyAddress);
    connect(m_connect, &QPushButton::clicked, this, &CalendarPage::connectServer);
    connect(m_publish, &QPushButton::clicked, this, &CalendarPage::publishNow);
    connect(m_password, &QLineEdit::returnPressed, this, &CalendarPage::connectServer);
    // Runs on the GUI thread when the worker from keepFile ends. It re-enables Keep, which
    // keepFile disabled. A worker error is shown as is and leaves the reminder untouched.
    // Otherwise the path goes into the reminder's arguments, and the message depends on whether
    // that failed and whether the reminder is on.
    connect(&m_keeping, &QFutureWatcher<Kept>::finished, this, [this] {
        const Kept kept = m_keeping.result();
        m_keep->setEnabled(true);
        if (!kept.error.isEmpty()) {
            m_fileStatus->setText(kept.error);
            return;
        }
        const QString error = m_reminder.setArguments(LoginReminder::withIcsFile(m_reminder.arguments(), kept.path));
        if (!error.isEmpty())
            m_fileStatus->setText(
                tr("%1 is written, but the login reminder cannot keep it current: %2").arg(kept.path, error));
        else if (m_reminder.isOn())
            m_fileStatus->setText(tr("%1 is written, and the login reminder keeps it current.").arg(kept.path));
        else
            m_fileStatus->setText(
                tr("%1 is written; it is kept current once the reminder at login is on (Remind me).").arg(kept.path));
        // Updates Stop and Copy, which depend on the kept path that was just recorded.
        refresh();
    });
    connect(&m_settingUp, &QFutureWatcher<SetUp::Result>::finished, this, &CalendarPage::connected);
    // Each report sets the range again, replacing the 0..0 busy range that setServerBusy sets.
    connect(&m_job, &PublishJob::progress, this, [this](int done, int total) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
    });
    connect(&m_job, &PublishJob::finished, this, &CalendarPage::published);
    refresh();
}

CalendarPage::~CalendarPage()
{
    // Set first: connectServer hands set-up a pointer to this flag as its cancel, so a running
    // set-up can see it before the waits below.
    m_closing = true;
    // Both workers must end before the members they use are destroyed; the set-up holds
    // &m_closing.
    m_keeping.waitForFinished();
    m_settingUp.waitForFinished();
}

void CalendarPage::refresh()
{
    const std::optional<QString> kept = LoginReminder::icsFile(m_reminder.arguments());
    // The field is filled only when empty, so a path the user has typed is not overwritten.
    if (kept && m_file->text().isEmpty())
        m_file->setText(*kept);
    m_stop->setEnabled(kept.has_value());
    m_copy->setEnabled(!m_file->text().isEmpty() || kept.has_value());
    // Only an empty status is filled, so a fresher message from an action is not replaced.
    if (kept && m_fileStatus->text().isEmpty())
        m_fileStatus->setText(tr("The login reminder keeps %1 current.").arg(*kept));

    const std::optional<ServerSettings> settings = ServerSettings::load(m_folder);
    // Publishing needs saved settings and no publication already running.
    m_publish->setEnabled(settings.has_value() && !m_job.running());
    if (!settings) {
        m_lastPublication->setText(tr("No calendar server is set up."));
        return;
    }
    if (m_server->text().isEmpty())
        m_server->setText(settings->server.toString());
    if (m_user->text().isEmpty())
        m_user->setText(settings->user);
    const PublishState state = PublishState::load(m_folder);
    const QFileInfo stateFile(PublishState::filePath(m_folder));
    // A missing state file means nothing was published yet. When it exists, its modification time
    // is shown as the time of the last publication.
    if (!stateFile.exists()) {
        m_lastPublication->setText(
            tr("Publishing to %1; nothing was published yet.").arg(settings->calendar.toString()));
        return;
    }
    // Counts the events the server refused. With 10 events and 2 refused, the text reads "8 events
    // on the server, 2 refused by the server."
    int refused = 0;
    for (const PublishState::Event &event : state.events)
        refused += event.refused.isEmpty() ? 0 : 1;
    QString text
        = tr("Publishing to %1. Last published %2: %3 on the server")
              .arg(settings->calendar.toString(), QLocale().toString(stateFile.lastModified(), QLocale::ShortFormat),
                   counted(qsizetype(state.events.size()) - refused, tr("event"), tr("events")));
    if (refused > 0)
        text += tr(", %1 refused by the server").arg(refused);
    m_lastPublication->setText(text + QLatin1Char('.'));
}

void CalendarPage::chooseFile()
{
    // The dialog starts at the typed path, or at the placeholder when nothing is typed.
    const QString start = m_file->text().isEmpty() ? m_file->placeholderText() : m_file->text();
    const QString chosen = QFileDialog::getSaveFileName(this, tr("Keep a calendar file"), start,
                                                        tr("iCalendar files (*.ics);;All files (*)"));
    if (!chosen.isEmpty())
        m_file->setText(chosen);
    m_copy->setEnabled(!m_file->text().isEmpty());
}

void CalendarPage::keepFile()
{
    // Normalises the path and then writes it back to the field. The fallback is the placeholder,
    // "~/cal.ics" becomes the home folder's cal.ics, and a relative path becomes absolute.
    QString path = m_file->text().trimmed();
    if (path.isEmpty())
        path = m_file->placeholderText();
    if (path.startsWith(QLatin1String("~/")))
        path = QDir::home().filePath(path.mid(2));
    path = QFileInfo(path).absoluteFilePath();
    m_file->setText(path);
    // The records' own files and what is no plain file are refused before anything is asked (looked at without
    // opening anything that could wait).
    if (const CalendarFile::Target target = CalendarFile::target(path, m_folder); !target.error.isEmpty()) {
        m_fileStatus->setText(target.error);
        return;
    }
    // A file of the user's that is no calendar is replaced only when they say so (the file dialog asks too).
    if (QFile existing(path); QFileInfo(path).isFile() && existing.open(QIODevice::ReadOnly) && existing.size() > 0
        && !existing.read(15).startsWith("BEGIN:VCALENDAR")) {
        if (QMessageBox::question(
                this, tr("Keep a calendar file"),
                tr("%1 is there and is no calendar. Replace it with the calendar of your records?").arg(path),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    // Stays disabled until the finished handler, so a second write cannot start while one is under
    // way.
    m_keep->setEnabled(false);
    // The worker captures copies of the folder and path, never this.
    const QString folder = m_folder;
    // Returns Kept with the path and an error that is empty on success. StoreError from building
    // the calendar becomes that error instead of leaving the thread.
    m_keeping.setFuture(QtConcurrent::run([folder, path]() -> Kept {
        const CalendarFile::Target target = CalendarFile::target(path, folder);
        if (!target.error.isEmpty())
            return {path, target.error};
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return {path, tr("The folder of %1 does not exist.").arg(path)};
        CalendarExport::Calendar calendar;
        try {
            calendar = CalendarExport::ofFolder(folder, QDate::currentDate(), QStringLiteral(ALMANOOK_VERSION));
        } catch (const StoreError &error) {
            return {path, error.message()};
        }
        const CalendarFile::Written written = CalendarFile::write(path, calendar.text, folder);
        return {path, written.error};
    }));
}

void CalendarPage::stopKeeping()
{
    // Only the reminder's arguments change; the file itself is not deleted.
    const QString error = m_reminder.setArguments(LoginReminder::withIcsFile(m_reminder.arguments(), std::nullopt));
    m_fileStatus->setText(error.isEmpty() ? tr("The login reminder no longer keeps a calendar file; the file stays.")
                                          : error);
    refresh();
}

void CalendarPage::copyAddress()
{
    QString path = m_file->text().trimmed();
    if (path.isEmpty())
        return;
    const QString address = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QApplication::clipboard()->setText(address);
    m_fileStatus->setText(tr("Copied %1").arg(address));
}

void CalendarPage::connectServer()
{
    // Enter in the password field reaches here even while the buttons are disabled, so a running
    // set-up or publication makes this do nothing.
    if (m_settingUp.isRunning() || m_job.running())
        return;
    SetUp::Request request;
    request.address = m_server->text().trimmed();
    request.user = m_user->text().trimmed();
    if (request.address.isEmpty()) {
        m_serverStatus->setText(tr("Type your server's address first."));
        m_server->setFocus();
        return;
    }
    const QString password = m_password->text();
    // The callback holds a copy of the typed password. When that is empty, it gives a reason and
    // no password, so the set-up stops instead of waiting for input.
    request.askPassword = [password](const QString &, const QString &, QString &reason) -> std::optional<QString> {
        if (password.isEmpty()) {
            reason = tr("The server asks for a password: type it, then connect again.");
            return std::nullopt;
        }
        return password;
    };
    // The fingerprint the user agreed to is sent only while the trust box is shown and ticked.
    if (m_trust->isVisible() && m_trust->isChecked())
        request.fingerprint = normalFingerprint(m_untrusted);
    // A certificate trusted at an earlier set-up of the same server stays trusted.
    if (const std::optional<ServerSettings> saved = ServerSettings::load(m_folder); request.fingerprint.isEmpty()
        && saved && !saved->fingerprint.isEmpty()
        && DavClient::sameOrigin(QUrl::fromUserInput(request.address), saved->server))
        request.fingerprint = saved->fingerprint;
    request.cancel = &m_closing;
    // Remembered so a wrong-password message appears only when a password was actually typed.
    m_passwordSent = !password.isEmpty();
    setServerBusy(true, tr("Connecting to %1...").arg(request.address));
    const QString folder = m_folder;
    m_settingUp.setFuture(QtConcurrent::run([request, folder] {
        return SetUp::run(request, folder, QDate::currentDate(), QStringLiteral(ALMANOOK_VERSION));
    }));
}

void CalendarPage::connected()
{
    const SetUp::Result result = m_settingUp.result();
    // Re-enables Connect and Publish and hides the progress bar; the status text is left for the
    // messages below.
    setServerBusy(false);
    // An untrusted certificate returns before the password is cleared, so the user can tick the
    // box and connect again without retyping.
    if (!result.untrustedFingerprint.isEmpty()) {
        // Nothing was sent: the password stays for the next Connect.
        m_untrusted = result.untrustedFingerprint;
        m_trust->setText(tr("Trust this certificate (SHA-256 %1)").arg(m_untrusted));
        // Read whole by a screen reader: the fingerprint is what the user compares.
        m_trust->setAccessibleName(m_trust->text());
        m_trust->setChecked(false);
        // Stays visible until a set-up succeeds (see below), so the next Connect can send the
        // fingerprint.
        m_trust->show();
        m_serverStatus->setText(
            tr("Your system does not trust the server's certificate. If it is your server's own, compare the "
               "fingerprint in the box above with the one the server shows, tick \"Trust this certificate\" and "
               "connect again."));
        return;
    }
    // The password is in the keyring now, or was refused: it stays in no widget.
    m_password->clear();
    if (!result.setUp) {
        // The window's own words where the library's name the command line's options.
        if (result.wrongPassword && m_passwordSent)
            m_serverStatus->setText(tr("%1 refused the password of %2: type the right one and connect again.")
                                        .arg(m_server->text().trimmed(), m_user->text().trimmed()));
        else if (!result.keyringError.isEmpty())
            m_serverStatus->setText(tr("The password cannot be kept in the desktop's keyring (%1): unlock it, or "
                                       "start one, then connect again. Nothing was set up.")
                                        .arg(result.keyringError));
        else if (result.plainHttp)
            m_serverStatus->setText(tr("Plain http to %1 would send the password unencrypted: give the address with "
                                       "https.")
                                        .arg(m_server->text().trimmed()));
        else
            m_serverStatus->setText(result.error);
        return;
    }
    m_trust->hide();
    // The staying reminder publishes from now on, at once and at each login.
    const QString error = m_reminder.setArguments(LoginReminder::withPublishing(m_reminder.arguments(), true));
    // The calendar counts as set up even when the first publication failed; the failure is
    // reported alongside.
    QString said = result.status == Publisher::Result::Done
        ? tr("The records are published to %1.").arg(result.settings.calendar.toString())
        : tr("The calendar is set up at %1, but publishing failed: %2")
              .arg(result.settings.calendar.toString(), result.error);
    if (!error.isEmpty())
        said += QLatin1Char('\n') + tr("The login reminder cannot publish: %1").arg(error);
    else if (!m_reminder.isOn())
        said += QLatin1Char('\n') + tr("It is kept current once the reminder at login is on (Remind me).");
    m_serverStatus->setText(said);
    refresh();
}

void CalendarPage::publishNow()
{
    if (m_settingUp.isRunning() || m_job.running())
        return;
    // A job that does not start changes nothing on screen.
    if (!m_job.start(m_folder, QDate::currentDate(), QStringLiteral(ALMANOOK_VERSION)))
        return;
    // Busy state until published() runs from the job's finished signal.
    setServerBusy(true, tr("Publishing (or waiting for a publication under way to end)..."));
}

void CalendarPage::published()
{
    setServerBusy(false);
    const Publisher::Result &result = m_job.result();
    QString said;
    if (result.status == Publisher::Result::Done)
        said = result.writes == 0
            ? tr("The calendar on the server was already up to date.")
            : tr("Published: %1 made on the server.").arg(counted(result.writes, tr("change"), tr("changes")));
    else
        said = result.error;
    // The job's notes come after the main message, each on its own line.
    for (const QString &note : result.notes)
        said += QLatin1Char('\n') + note;
    m_serverStatus->setText(said);
    refresh();
}

void CalendarPage::setServerBusy(bool busy, const QString &what)
{
    m_connect->setEnabled(!busy);
    // Publish comes back only when settings are saved, for example after a set-up that wrote them.
    m_publish->setEnabled(!busy && ServerSettings::load(m_folder).has_value());
    m_progress->setVisible(busy);
    // A 0..0 range shows a bar with no known end until the first progress report sets a real
    // range.
    m_progress->setRange(0, 0);
    // An empty text leaves the current status alone, which is how connected() and published() keep
    // room for their own messages.
    if (!what.isEmpty())
        m_serverStatus->setText(what);
}
