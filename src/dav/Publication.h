#pragma once

#include "dav/DavClient.h"
#include "dav/Publisher.h"
#include "dav/ServerSettings.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

// One publication of a records folder as the programs run it: with the folder's settings, the password from its
// command or the keyring, and alone, so that two publications of one folder never run at once.
namespace Publication {

// The client of a set-up: its origin, user and trust, and the password, read from the user's command or the
// keyring only once the server asks for it.
DavClient::Options clientOptions(const ServerSettings &settings);

// How long a publication waits for another one of the same records to end.
constexpr int LockWaitMs = 120 * 1000;

// Publishes `folder` for `today` with its settings (NotSetUp when it has none). Waits up to `waitMs` for another
// publication of the folder to end, and fails when it does not.
Publisher::Result run(const QString &folder, QDate today, const QString &version, int waitMs = LockWaitMs,
                      const std::atomic_bool *cancel = nullptr, const Publisher::Progress &progress = {});

// The same with a client and settings of the caller's (a set-up's), alone as `run` is.
Publisher::Result publishAlone(DavClient &client, const ServerSettings &settings, const QString &folder, QDate today,
                               const QString &version, const Publisher::Progress &progress = {},
                               int waitMs = LockWaitMs, const std::atomic_bool *cancel = nullptr);

} // namespace Publication

// A publication on a thread of its own, for a program or a window that must not wait on the network: `finished`
// comes on the thread that started it.
class PublishJob : public QObject
{
    Q_OBJECT
public:
    explicit PublishJob(QObject *parent = nullptr);
    // Stops the publication under way and waits for its thread.
    ~PublishJob() override;

    // Starts a publication; false when one is under way.
    bool start(const QString &folder, QDate today, const QString &version);
    bool running() const { return m_thread != nullptr; }
    // The last publication's result, once `finished`.
    const Publisher::Result &result() const { return m_result; }

signals:
    // How far the publication under way is: `done` of the `total` writes it found to make.
    void progress(int done, int total);
    void finished();

private:
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Publisher::Result> m_running;
    std::atomic_bool m_cancel = false;
    Publisher::Result m_result;
};
