/*
 * Sets up publishing for a records folder from what the user typed. The address is checked and cut
 * down to its origin, and a DavClient is built whose password comes from the command or from a
 * prompt asked at most once. Discovery then finds the calendar home and the address books. A typed
 * password is kept in the keyring, the chosen calendar is checked or a dedicated one is made, the
 * settings are saved, the state of the last publication is dropped, and a first publication runs.
 * Each failure returns at once, as NotSetUp for bad input and as Failed for trouble with the
 * server or with storage.
 */
#include "dav/SetUp.h"

#include "dav/Discovery.h"
#include "dav/Publication.h"
#include "dav/PublishState.h"
#include "dav/Secrets.h"

#include <QFileInfo>
#include <QSslCertificate>

namespace SetUp {

namespace {

// Every other field of the Result keeps its default.
Result failed(Publisher::Result::Status status, const QString &error)
{
    Result result;
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

Result run(const Request &request, const QString &folder, QDate today, const QString &version,
           const Publisher::Progress &progress)
{
    QString typed = request.address.trimmed();
    if (!typed.contains(QStringLiteral("://")))
        typed.prepend(QStringLiteral("https://"));
    QUrl url(typed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return failed(Publisher::Result::NotSetUp,
                      QStringLiteral("%1 is no address of a server.").arg(request.address));
    if (!url.password().isEmpty())
        return failed(Publisher::Result::NotSetUp,
                      QStringLiteral("A password in the address would be kept in the settings: leave it out, and give "
                                     "it when asked (or a password command)."));
    // A file that gives no certificate would leave the user wondering why it is not trusted.
    if (!request.caFile.isEmpty() && QSslCertificate::fromPath(request.caFile, QSsl::Pem).isEmpty())
        return failed(Publisher::Result::Failed,
                      QStringLiteral("%1 holds no certificate (PEM) to trust.").arg(request.caFile));
    ServerSettings settings;
    // The user is taken from the request first, then from the address, then from USER.
    settings.user = !request.user.isEmpty() ? request.user
        : !url.userName().isEmpty()         ? url.userName()
                                            : qEnvironmentVariable("USER");
    // From here on `url` holds no user name or password, neither when it goes to Discovery nor in
    // the calendar address resolved against it.
    url.setUserInfo({});
    settings.server = DavClient::originOf(url);
    settings.passwordCommand = request.passwordCommand.value_or(QString());
    // An absolute path keeps the saved setting valid whatever the working directory is when it is
    // read.
    settings.caFile = request.caFile.isEmpty() ? QString() : QFileInfo(request.caFile).absoluteFilePath();
    settings.fingerprint = request.fingerprint;
    settings.allowHttp = request.allowHttp;

    // The password typed is asked once, when the server first asks, and kept only once the server took it.
    std::optional<QString> asked;
    QString askedReason;
    DavClient client({settings.server, settings.user,
                      [&](QString &reason) -> std::optional<QString> {
                          // A command is run afresh on every ask.
                          if (request.passwordCommand)
                              return Secrets::fromCommand(*request.passwordCommand, reason);
                          // Once a password is held, or a reason from a failed prompt, there is no
                          // further prompt: later asks get the same password or the same reason
                          // back.
                          if (!asked && askedReason.isEmpty()) {
                              asked = request.askPassword ? request.askPassword(
                                          settings.user, DavClient::serverName(settings.server), askedReason)
                                                          : std::nullopt;
                              // No prompt, or a prompt that gave nothing and said no reason, still
                              // leaves a reason, so the prompt is not asked again.
                              if (!asked && askedReason.isEmpty())
                                  askedReason = QStringLiteral("No password was given.");
                          }
                          reason = askedReason;
                          return asked;
                      },
                      settings.caFile, settings.fingerprint, settings.allowHttp, request.cancel});
    // The typed address, not the origin, is what discovery starts from.
    const Discovery::Found found = Discovery::discover(client, url);
    if (!found.error.isEmpty()) {
        Result result = failed(Publisher::Result::Failed, found.error);
        // Only a certificate failure gives a fingerprint. The flags let the caller offer to trust
        // the certificate, ask again for the password, or allow plain HTTP.
        if (found.failure == DavAnswer::Failure::Certificate)
            result.untrustedFingerprint = found.fingerprint;
        result.wrongPassword = found.failure == DavAnswer::Failure::Password;
        result.plainHttp = found.failure == DavAnswer::Failure::Insecure;
        return result;
    }
    // Kept before anything is made on the server: a set-up that cannot keep the password stops with nothing done.
    if (asked) {
        // `asked` holds a value only when no command was given and the prompt answered.
        if (const QString kept = Secrets::toKeyring(settings.keyringKey(), *asked); !kept.isEmpty()) {
            Result result
                = failed(Publisher::Result::Failed,
                         QStringLiteral("The password cannot be kept: %1. Give --password-command instead.").arg(kept));
            result.keyringError = kept;
            return result;
        }
    }
    QString error;
    if (request.calendar) {
        const QUrl chosen = url.resolved(QUrl(*request.calendar));
        if (!DavClient::sameOrigin(chosen, settings.server))
            return failed(Publisher::Result::NotSetUp,
                          QStringLiteral("The calendar's address names another server "
                                         "than %1.")
                              .arg(DavClient::serverName(url)));
        if (!Discovery::isCalendar(client, chosen, error))
            return failed(Publisher::Result::Failed, error);
        settings.calendar = chosen;
    } else {
        // The dedicated calendar is made, or found by its name, under the calendar home.
        const std::optional<QUrl> made = Discovery::dedicatedCalendar(client, found.calendarHome, error);
        if (!made)
            return failed(Publisher::Result::Failed, error);
        settings.calendar = *made;
        settings.dedicated = true;
    }
    // An address book is taken only when exactly one was found; with none or several, none is
    // kept.
    if (found.addressBooks.size() == 1)
        settings.addressBook = found.addressBooks.first().url;
    // The settings are saved before publishing, so a failed first publication still leaves the
    // folder set up.
    if (const QString saved = settings.save(folder); !saved.isEmpty())
        return failed(Publisher::Result::Failed, saved);

    Result result;
    result.setUp = true;
    result.settings = settings;
    // A new set-up starts afresh: what an earlier one published is found on the server by its UIDs.
    PublishState::forget(folder);
    // `setUp` and `settings` stay filled even when this publication fails. Its status and error
    // become those of the set-up.
    result.published = Publication::publishAlone(client, settings, folder, today, version, progress,
                                                 Publication::LockWaitMs, request.cancel);
    result.status = result.published.status;
    result.error = result.published.error;
    return result;
}

} // namespace SetUp
