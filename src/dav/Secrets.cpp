#include "dav/Secrets.h"

#include "dav/DavLog.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace Secrets {

namespace {

const QString Service = QStringLiteral("almanook");
constexpr int KeyringWaitMs = 30000;

// Runs `job` and waits for it, 30 seconds at most: a keyring that never answers is no keyring.
bool ran(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(KeyringWaitMs);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

// Every talk with the keyring on one thread that lasts as long as the program: the keyring's client library
// answers through the GLib main loop of the thread that first asked it, so that a later job asked from another
// thread (each publication runs on a new one) would wait for answers that never come.
class KeyringThread
{
public:
    static void run(const std::function<void()> &work)
    {
        static KeyringThread *const keyring = new KeyringThread;
        if (QThread::currentThread() == &keyring->m_thread) {
            work();
            return;
        }
        QMetaObject::invokeMethod(&keyring->m_context, work, Qt::BlockingQueuedConnection);
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("keyring"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
        // Ended with the application, before the objects it leaves go.
        qAddPostRoutine([] {
            static bool done = false;
            if (done)
                return;
            done = true;
            run([] { QThread::currentThread()->quit(); });
        });
    }
    QThread m_thread;
    QObject m_context;
};

QString keyringError(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::EntryNotFound:
        // QtKeychain says a locked keyring so, too.
        return QStringLiteral("the keyring is locked or the entry is gone");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("no keyring answers (none runs, or it is locked and there is no display to unlock "
                              "it on)");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QStringLiteral("the keyring refused the access");
    default:
        return QStringLiteral("the keyring said: %1").arg(job.errorString());
    }
}

} // namespace

std::optional<QString> fromCommand(const QString &command, QString &reason)
{
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) {
        reason = QStringLiteral("the password command could not be started: %1").arg(process.errorString());
        return std::nullopt;
    }
    // Read as it comes, so that a command that says too much is stopped at the limit, not after.
    constexpr qsizetype Most = 64 * 1024;
    QByteArray output, errors;
    QDeadlineTimer deadline(30000);
    bool tooMuch = false;
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 200)));
        output += process.read(Most + 1 - output.size());
        // Only the start of what it says of a failure is kept.
        const QByteArray said = process.readAllStandardError();
        errors += said.left(std::max<qsizetype>(0, 4096 - errors.size()));
        if (output.size() > Most) {
            tooMuch = true;
            break;
        }
    }
    if (tooMuch || process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        reason = tooMuch ? QStringLiteral("the password command said more than a password")
                         : QStringLiteral("the password command gave no password within 30 seconds");
        return std::nullopt;
    }
    output += process.read(Most + 1 - output.size());
    if (output.size() > Most) {
        reason = QStringLiteral("the password command said more than a password");
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // What the command said of its failure helps the user more than its status alone.
        errors += process.readAllStandardError().left(std::max<qsizetype>(0, 4096 - errors.size()));
        const QString first = QString::fromUtf8(errors.left(errors.indexOf('\n'))).trimmed();
        reason = first.isEmpty()
            ? QStringLiteral("the password command failed (exit status %1)").arg(process.exitCode())
            : QStringLiteral("the password command failed (exit status %1): %2").arg(process.exitCode()).arg(first);
        return std::nullopt;
    }
    if (output.endsWith('\n'))
        output.chop(1);
    return QString::fromUtf8(output);
}

std::optional<QString> fromKeyring(const QString &key, QString &reason)
{
    std::optional<QString> password;
    KeyringThread::run([&] {
        QKeychain::ReadPasswordJob job(Service);
        job.setKey(key);
        if (!ran(job))
            reason = QStringLiteral("the keyring did not answer within 30 seconds");
        else if (job.error() != QKeychain::NoError)
            reason = keyringError(job);
        else
            password = job.textData();
    });
    return password;
}

QString toKeyring(const QString &key, const QString &password)
{
    QString error;
    KeyringThread::run([&] {
        QKeychain::WritePasswordJob job(Service);
        job.setKey(key);
        job.setTextData(password);
        if (!ran(job))
            error = QStringLiteral("the keyring did not answer within 30 seconds");
        else if (job.error() != QKeychain::NoError)
            error = keyringError(job);
    });
    return error;
}

QString removeFromKeyring(const QString &key)
{
    QString error;
    KeyringThread::run([&] {
        QKeychain::DeletePasswordJob job(Service);
        job.setKey(key);
        if (!ran(job))
            error = QStringLiteral("the keyring did not answer within 30 seconds");
        else if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            error = keyringError(job);
    });
    return error;
}

} // namespace Secrets
