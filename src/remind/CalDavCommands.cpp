#include "remind/CalDavCommands.h"

#include "dav/DavClient.h"
#include "dav/Discovery.h"
#include "dav/Multistatus.h"
#include "dav/Publication.h"
#include "dav/PublishState.h"
#include "dav/Publisher.h"
#include "dav/Secrets.h"
#include "dav/ServerSettings.h"
#include "store/TerminalOutput.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace CalDavCommands {

namespace {

const QString Name = QStringLiteral("almanook_remind");

enum Status { Done = 0, Failed = 1, NotSetUp = 2 };

void say(QTextStream &err, const QString &message)
{
    err << Name << ": " << TerminalOutput::visible(message) << Qt::endl;
}

// Asked once on the terminal, without echo.
std::optional<QString> askPassword(const QString &prompt, QString &reason)
{
    if (!::isatty(STDIN_FILENO)) {
        reason = QStringLiteral("There is no terminal to ask for the password on: give --password-command");
        return std::nullopt;
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios shown {};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &shown) == 0;
    if (quiet) {
        termios hidden = shown;
        hidden.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    char line[4096];
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &shown);
    std::fputs("\n", stderr);
    if (!read) {
        reason = QStringLiteral("No password was typed.");
        return std::nullopt;
    }
    QByteArray typed(line);
    while (typed.endsWith('\n') || typed.endsWith('\r'))
        typed.chop(1);
    return QString::fromLocal8Bit(typed);
}

QUrl originOf(const QUrl &url)
{
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    origin.setPath(QStringLiteral("/"));
    return origin;
}

std::unique_ptr<DavClient> clientOf(const ServerSettings &settings)
{
    return std::make_unique<DavClient>(Publication::clientOptions(settings));
}

int report(const Publisher::Result &result, QTextStream &err)
{
    for (const QString &note : result.notes)
        say(err, note);
    if (!result.error.isEmpty())
        say(err, result.error);
    return result.status;
}

} // namespace

int setUp(const RemindOptions &options, const QString &folder, QDate today, QTextStream &out, QTextStream &err)
{
    QString typed = *options.caldavSetup;
    if (!typed.contains(QStringLiteral("://")))
        typed.prepend(QStringLiteral("https://"));
    QUrl url(typed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        say(err, QStringLiteral("%1 is no address of a server.").arg(*options.caldavSetup));
        return NotSetUp;
    }
    if (!url.password().isEmpty()) {
        say(err,
            QStringLiteral("A password in the address would be kept in the settings: leave it out, and type it "
                           "when asked (or give --password-command)."));
        return NotSetUp;
    }
    ServerSettings settings;
    settings.user = !options.user.isEmpty() ? options.user
        : !url.userName().isEmpty()         ? url.userName()
                                            : qEnvironmentVariable("USER");
    url.setUserInfo({});
    settings.server = originOf(url);
    settings.passwordCommand = options.passwordCommand.value_or(QString());
    settings.caFile = options.caFile.isEmpty() ? QString() : QFileInfo(options.caFile).absoluteFilePath();
    settings.fingerprint = options.fingerprint;
    settings.allowHttp = options.allowHttp;

    std::optional<QString> asked;
    QString askedReason;
    DavClient client({settings.server, settings.user,
                      [&](QString &reason) -> std::optional<QString> {
                          if (options.passwordCommand)
                              return Secrets::fromCommand(*options.passwordCommand, reason);
                          if (!asked && askedReason.isEmpty())
                              asked = askPassword(QStringLiteral("Password of %1 at %2: ")
                                                      .arg(settings.user, DavClient::serverName(settings.server)),
                                                  askedReason);
                          reason = askedReason;
                          return asked;
                      },
                      settings.caFile, settings.fingerprint, settings.allowHttp});
    const Discovery::Found found = Discovery::discover(client, url);
    if (!found.error.isEmpty()) {
        say(err, found.error);
        return Failed;
    }
    // Kept before anything is made on the server: a set-up that cannot keep the password stops with nothing done.
    if (asked) {
        if (const QString kept = Secrets::toKeyring(settings.keyringKey(), *asked); !kept.isEmpty()) {
            say(err, QStringLiteral("The password cannot be kept: %1. Give --password-command instead.").arg(kept));
            return Failed;
        }
    }
    QString error;
    if (options.calendar) {
        const QUrl chosen = url.resolved(QUrl(*options.calendar));
        if (!DavClient::sameOrigin(chosen, settings.server)) {
            say(err, QStringLiteral("--calendar names another server than %1.").arg(DavClient::serverName(url)));
            return NotSetUp;
        }
        if (!Discovery::isCalendar(client, chosen, error)) {
            say(err, error);
            return Failed;
        }
        settings.calendar = chosen;
    } else {
        const std::optional<QUrl> made = Discovery::dedicatedCalendar(client, found.calendarHome, error);
        if (!made) {
            say(err, error);
            return Failed;
        }
        settings.calendar = *made;
    }
    if (found.addressBooks.size() == 1)
        settings.addressBook = found.addressBooks.first().url;
    if (const QString saved = settings.save(folder); !saved.isEmpty()) {
        say(err, saved);
        return Failed;
    }
    PublishState::forget(folder);
    const int status
        = report(Publisher::publish(client, settings, folder, today, QCoreApplication::applicationVersion()), err);
    out << "The records are published to " << settings.calendar.toString() << '\n'
        << "To keep them current, add --caldav to the reminder's command at login (the help says how)." << Qt::endl;
    return status;
}

int publish(const QString &folder, QDate today, QTextStream &err)
{
    return report(Publication::run(folder, today, QCoreApplication::applicationVersion()), err);
}

int forget(const RemindOptions &options, const QString &folder, QTextStream &out, QTextStream &err)
{
    const std::optional<ServerSettings> settings = ServerSettings::load(folder);
    if (!settings) {
        out << "No calendar server is set up for " << QDir::toNativeSeparators(folder) << '.' << Qt::endl;
        return Done;
    }
    if (options.deleteCalendar) {
        const std::unique_ptr<DavClient> client = clientOf(*settings);
        const DavAnswer answer = client->send("DELETE", settings->calendar);
        if (!answer.answered() || (answer.status >= 300 && answer.status != 404)) {
            say(err,
                answer.answered() ? QStringLiteral("%1 did not delete the calendar (it answered %2).")
                                        .arg(DavClient::serverName(settings->calendar))
                                        .arg(answer.status)
                                  : answer.error);
            return Failed;
        }
    }
    if (settings->passwordCommand.isEmpty()) {
        if (const QString removed = Secrets::removeFromKeyring(settings->keyringKey()); !removed.isEmpty())
            say(err, QStringLiteral("The password stays in the keyring: %1.").arg(removed));
    }
    PublishState::forget(folder);
    if (const QString error = ServerSettings::forget(folder); !error.isEmpty()) {
        say(err, error);
        return Failed;
    }
    out << "The calendar server's settings are forgotten." << Qt::endl;
    return Done;
}

} // namespace CalDavCommands
