#include "dav/Publication.h"

#include "dav/Secrets.h"
#include "store/UserLockPath.h"

#include <QDir>
#include <QLockFile>

namespace Publication {

DavClient::Options clientOptions(const ServerSettings &settings)
{
    const auto password = [settings](QString &reason) -> std::optional<QString> {
        std::optional<QString> password = settings.passwordCommand.isEmpty()
            ? Secrets::fromKeyring(settings.keyringKey(), reason)
            : Secrets::fromCommand(settings.passwordCommand, reason);
        if (!password)
            reason = QStringLiteral("The password of %1 at %2 cannot be read: %3.")
                         .arg(settings.user, DavClient::serverName(settings.server), reason);
        return password;
    };
    return DavClient::Options {settings.server, settings.user,        password,
                               settings.caFile, settings.fingerprint, settings.allowHttp};
}

Publisher::Result run(const QString &folder, QDate today, const QString &version, int waitMs,
                      const std::atomic_bool *cancel)
{
    Publisher::Result result;
    const std::optional<ServerSettings> settings = ServerSettings::load(folder);
    if (!settings) {
        result.status = Publisher::Result::NotSetUp;
        result.error = QStringLiteral("No calendar server is set up for %1: run almanook_remind --caldav-setup URL "
                                      "first.")
                           .arg(QDir::toNativeSeparators(folder));
        return result;
    }
    // Held only while it runs: a staying reminder's next publication, or a one-shot run, waits for it.
    QLockFile lock(userLockPath(folder, QStringLiteral("almanook-caldav-")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(waitMs)) {
        result.status = Publisher::Result::Failed;
        result.error = QStringLiteral("Another publication of these records has run for %1 minutes: try again later.")
                           .arg(waitMs / 60000);
        return result;
    }
    DavClient::Options options = clientOptions(*settings);
    options.cancel = cancel;
    DavClient client(options);
    return Publisher::publish(client, *settings, folder, today, version);
}

} // namespace Publication

PublishJob::PublishJob(QObject *parent)
    : QObject(parent)
{
}

PublishJob::~PublishJob()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

bool PublishJob::start(const QString &folder, QDate today, const QString &version)
{
    if (m_thread)
        return false;
    m_cancel = false;
    auto result = std::make_shared<Publisher::Result>();
    m_running = result;
    m_thread.reset(QThread::create([result, folder, today, version, cancel = &m_cancel] {
        *result = Publication::run(folder, today, version, 120 * 1000, cancel);
    }));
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
