/*
 * Publishes one records folder with its saved server settings, and only while it holds a per-user
 * lock file for that folder. `run` loads the settings, builds the client through `clientOptions`,
 * and hands over to `publishAlone`, which takes the lock and then calls `Publisher::publish`. The
 * password is fetched by a callback the client calls only when it needs it. `PublishJob` runs
 * `Publication::run` on its own QThread: progress reaches the job's thread through queued calls,
 * and the result is copied over once the thread has finished.
 */
#include "dav/Publication.h"

#include "dav/Secrets.h"
#include "store/UserLockPath.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>

#include <algorithm>

namespace Publication {

DavClient::Options clientOptions(const ServerSettings &settings)
{
    // Captures the settings by value, so the callback still works after this function has
    // returned. `reason` comes back filled by Secrets; when no password was read it is rewritten
    // to name the user and server around that first reason.
    const auto password = [settings](QString &reason) -> std::optional<QString> {
        // An empty password command means the keyring, looked up by the settings' keyring key;
        // otherwise the command's output is used.
        std::optional<QString> password = settings.passwordCommand.isEmpty()
            ? Secrets::fromKeyring(settings.keyringKey(), reason)
            : Secrets::fromCommand(settings.passwordCommand, reason);
        if (!password)
            reason = QStringLiteral("The password of %1 at %2 cannot be read: %3.")
                         .arg(settings.user, DavClient::serverName(settings.server), reason);
        return password;
    };
    // Aggregate initialisation by position: the order must follow the fields of
    // DavClient::Options. `cancel` is left unset here and set by `run`.
    return DavClient::Options {settings.server, settings.user,        password,
                               settings.caFile, settings.fingerprint, settings.allowHttp};
}

Publisher::Result publishAlone(DavClient &client, const ServerSettings &settings, const QString &folder, QDate today,
                               const QString &version, const Publisher::Progress &progress, int waitMs,
                               const std::atomic_bool *cancel)
{
    // Held only while it runs: a staying reminder's next publication, or a one-shot run, waits for it, in short
    // steps, so that a window closed meanwhile does not wait too.
    QLockFile lock(userLockPath(folder, QStringLiteral("almanook-caldav-")));
    // A stale time of zero keeps the lock from being treated as stale because of its age, so a
    // long publication is not taken over while it runs.
    lock.setStaleLockTime(0);
    const QDeadlineTimer deadline(waitMs);
    // Each try waits at most 200 ms, or whatever time is left if that is shorter, so cancellation
    // is checked about five times a second. With the default 120,000 ms that comes to roughly 600
    // tries before the deadline.
    while (!lock.tryLock(int(std::min<qint64>(deadline.remainingTime(), 200)))) {
        Publisher::Result result;
        result.status = Publisher::Result::Failed;
        if (cancel && cancel->load()) {
            result.error = QStringLiteral("The publication was stopped.");
            return result;
        }
        if (deadline.hasExpired()) {
            // Integer minutes: 120,000 ms gives "2".
            result.error
                = QStringLiteral("Another publication of these records has run for %1 minutes: try again later.")
                      .arg(waitMs / 60000);
            return result;
        }
    }
    // The QLockFile unlocks when it is destroyed, which happens after `publish` has returned.
    return Publisher::publish(client, settings, folder, today, version, progress);
}

Publisher::Result run(const QString &folder, QDate today, const QString &version, int waitMs,
                      const std::atomic_bool *cancel, const Publisher::Progress &progress)
{
    // Empty when the folder has never been set up.
    const std::optional<ServerSettings> settings = ServerSettings::load(folder);
    if (!settings) {
        Publisher::Result result;
        result.status = Publisher::Result::NotSetUp;
        result.error = QStringLiteral("No calendar server is set up for %1: run almanook_remind --caldav-setup URL "
                                      "first.")
                           .arg(QDir::toNativeSeparators(folder));
        return result;
    }
    DavClient::Options options = clientOptions(*settings);
    // The same flag reaches the client, so its requests can stop as well as the lock loop.
    options.cancel = cancel;
    DavClient client(options);
    return publishAlone(client, *settings, folder, today, version, progress, waitMs, cancel);
}

} // namespace Publication

PublishJob::PublishJob(QObject *parent)
    : QObject(parent)
{
}

PublishJob::~PublishJob()
{
    // Raises the flag that the lock loop and the client check, then blocks until the worker
    // returns.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

bool PublishJob::start(const QString &folder, QDate today, const QString &version)
{
    // `m_thread` stays set from `start` until the finished handler resets it, so a second start in
    // that time is refused.
    if (m_thread)
        return false;
    // Clears the flag a previous run may have left raised.
    m_cancel = false;
    // The worker writes into this shared object and never touches `m_result`, so `result()` can be
    // read on the job's thread while a run is under way.
    auto result = std::make_shared<Publisher::Result>();
    m_running = result;
    m_thread.reset(QThread::create([this, result, folder, today, version] {
        // Told on the job's own thread; the job waits for this thread before it goes.
        const auto told = [this](int done, int total) {
            // With `this` as context and a queued call, the signal is emitted on the thread the
            // job belongs to, not on the worker.
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
        };
        *result = Publication::run(folder, today, version, Publication::LockWaitMs, &m_cancel, told);
    }));
    // `finished` is emitted on the worker thread; because the context is the job, the handler runs
    // on the job's thread. `wait()` makes sure the thread has fully ended before the QThread is
    // destroyed.
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_thread->wait();
        m_thread.reset();
        m_result = *m_running;
        m_running.reset();
        emit finished();
    });
    m_thread->start();
    return true;
}
