/*
 * Runs almanook_remind's CalDAV commands: setting up a server, publishing the records, and
 * forgetting the settings. Each writes its messages to err, prefixed with the program's name, and
 * returns an exit status, either from Status or from a Publisher result. setUp turns the options
 * into a SetUp::Request, and askPassword answers that request's password question on the terminal.
 * forget can delete the calendar first, but only after its checks pass, so that a refusal leaves
 * the keyring, the publish state and the settings as they were.
 */
#include "remind/CalDavCommands.h"

#include "dav/DavClient.h"
#include "dav/Discovery.h"
#include "dav/Multistatus.h"
#include "dav/Publication.h"
#include "dav/PublishState.h"
#include "dav/Publisher.h"
#include "dav/Secrets.h"
#include "dav/ServerSettings.h"
#include "dav/SetUp.h"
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
    // Echo goes off before the prompt shows: what is typed as soon as it shows is not echoed.
    termios shown {};
    // When the terminal's attributes cannot be read, echo is left as it is.
    const bool quiet = ::tcgetattr(STDIN_FILENO, &shown) == 0;
    if (quiet) {
        termios hidden = shown;
        hidden.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    char line[4096];
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    // Echo comes back whether or not a line was read.
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &shown);
    // Ends the prompt's line, since the Enter typed was not echoed.
    std::fputs("\n", stderr);
    // End of input, such as Ctrl-D, gives no password at all rather than an empty one.
    if (!read) {
        reason = QStringLiteral("No password was typed.");
        return std::nullopt;
    }
    QByteArray typed(line);
    // Drops the line end, including the carriage return of a CRLF line.
    while (typed.endsWith('\n') || typed.endsWith('\r'))
        typed.chop(1);
    return QString::fromLocal8Bit(typed);
}

std::unique_ptr<DavClient> clientOf(const ServerSettings &settings)
{
    return std::make_unique<DavClient>(Publication::clientOptions(settings));
}

int report(const Publisher::Result &result, QTextStream &err)
{
    // Notes come before the error, and the result's status is returned either way.
    for (const QString &note : result.notes)
        say(err, note);
    if (!result.error.isEmpty())
        say(err, result.error);
    return result.status;
}

} // namespace

int setUp(const RemindOptions &options, const QString &folder, QDate today, QTextStream &out, QTextStream &err)
{
    SetUp::Request request;
    request.address = *options.caldavSetup;
    request.user = options.user;
    request.passwordCommand = options.passwordCommand;
    // SetUp calls this only when it needs a password, with the user and server it is connecting
    // to.
    request.askPassword = [](const QString &user, const QString &server, QString &reason) {
        return askPassword(QStringLiteral("Password of %1 at %2: ").arg(user, server), reason);
    };
    request.caFile = options.caFile;
    request.fingerprint = options.fingerprint;
    request.allowHttp = options.allowHttp;
    request.calendar = options.calendar;
    const SetUp::Result result = SetUp::run(request, folder, today, QCoreApplication::applicationVersion());
    if (!result.setUp) {
        say(err, result.error);
        return result.status;
    }
    // The calendar is set up once result.setUp holds; the status of the first publishing only
    // decides which message follows.
    const int status = report(result.published, err);
    if (status == Done)
        out << "The records are published to " << result.settings.calendar.toString() << '\n';
    else
        out << "The calendar is set up at " << result.settings.calendar.toString()
            << "; almanook_remind --caldav publishes to it once the failure above is mended." << '\n';
    out << "To keep it current, add --caldav to the reminder's command at login (the help says how)." << Qt::endl;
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
        // Nothing to forget is a success.
        return Done;
    }
    if (options.deleteCalendar) {
        // Only Almanook's own calendar, and only while it holds nothing but Almanook's events: an event the user
        // added there is theirs. Refused, nothing is forgotten, so that nothing is half done.
        const QString calendar = settings->calendar.toString();
        if (!settings->dedicated) {
            say(err,
                QStringLiteral("%1 is a calendar you chose, not one Almanook made: it is left on the server, and "
                               "nothing is forgotten. Forget without --delete-calendar.")
                    .arg(calendar));
            return Failed;
        }
        const std::unique_ptr<DavClient> client = clientOf(*settings);
        QString error;
        // No list means the calendar could not be read, with the reason in error.
        const std::optional<QStringList> foreign = Publisher::foreignEvents(*client, *settings, error);
        if (!foreign) {
            say(err, error);
            return Failed;
        }
        if (!foreign->isEmpty()) {
            say(err,
                QStringLiteral("%1 holds %2 that Almanook did not make: it is left on the server, and nothing is "
                               "forgotten. Move or delete them there, or forget without --delete-calendar.")
                    .arg(calendar,
                         foreign->size() == 1 ? QStringLiteral("an event")
                                              : QStringLiteral("%1 events").arg(foreign->size())));
            return Failed;
        }
        const DavAnswer answer = client->send("DELETE", settings->calendar);
        // A 404 means the calendar is already gone, so the forgetting goes on; any other status of
        // 300 or more stops it.
        if (!answer.answered() || (answer.status >= 300 && answer.status != 404)) {
            say(err,
                answer.answered() ? QStringLiteral("%1 did not delete the calendar (it answered %2).")
                                        .arg(DavClient::serverName(settings->calendar))
                                        .arg(answer.status)
                                  : answer.error);
            return Failed;
        }
    }
    // An entry another records folder's settings use too stays for them.
    if (settings->passwordCommand.isEmpty() && !settings->keyringShared(folder)) {
        // A keyring entry that cannot be removed is only reported: the settings are forgotten all
        // the same.
        if (const QString removed = Secrets::removeFromKeyring(settings->keyringKey()); !removed.isEmpty())
            say(err, QStringLiteral("The password stays in the keyring: %1.").arg(removed));
    }
    PublishState::forget(folder);
    // The publish state goes first; a failure to forget the settings themselves fails the command.
    if (const QString error = ServerSettings::forget(folder); !error.isEmpty()) {
        say(err, error);
        return Failed;
    }
    out << "The calendar server's settings are forgotten." << Qt::endl;
    return Done;
}

} // namespace CalDavCommands
