/*
 * Turns the reminder's command-line arguments into RemindOptions, or into a message that names the
 * program and the first thing wrong. Parser holds a QCommandLineParser with every option defined;
 * parse and helpText each build a fresh one, so the help lists what parse accepts. parse checks in
 * a fixed order: the parser's own errors, stray arguments, values given twice, each value's form,
 * then which options may go together. The first refusal is returned with no options. Last, the
 * desktop notification is turned off for runs that list a window of days, take another date, write
 * a calendar or publish once, or set up or forget a server.
 */
#include "remind/RemindOptions.h"

#include "dav/ServerSettings.h"
#include "duerule/DueRule.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

struct Parser
{
    QCommandLineParser parser;
    // The help shows the upper bound from DueRule::MaxDays, the same bound parse enforces.
    QCommandLineOption days {QStringLiteral("days"),
                             QStringLiteral("List every record from today through <N> days ahead (0 to %1, 0 is "
                                            "today only), whatever its lead; prints only.")
                                 .arg(DueRule::MaxDays),
                             QStringLiteral("N")};
    // parse allows --date with --ics but refuses it with --stay.
    QCommandLineOption date {QStringLiteral("date"),
                             QStringLiteral("Act as if today were that date; prints only. With --ics: the "
                                            "calendar as written on that date."),
                             QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption ics {QStringLiteral("ics"),
                            QStringLiteral("Write every record to <FILE> as an iCalendar file, for calendar programs "
                                           "to subscribe to, and exit (- is standard output); with --stay, keep it "
                                           "current. Takes no --days."),
                            QStringLiteral("FILE")};
    QCommandLineOption noNotify {QStringLiteral("no-notify"), QStringLiteral("Print only: no desktop notification.")};
    QCommandLineOption stay {
        QStringLiteral("stay"),
        QStringLiteral("Keep running without a window and remind again whenever the date "
                       "changes; one at a time per user and records folder. Takes neither --days nor "
                       "--date.")};
    QCommandLineOption caldav {QStringLiteral("caldav"),
                               QStringLiteral("Publish the records to the calendar server set up with --caldav-setup "
                                              "and exit; with --stay, keep it current.")};
    QCommandLineOption caldavSetup {
        QStringLiteral("caldav-setup"),
        QStringLiteral("Set up the calendar server at <URL> (its address, as you would type "
                       "it in a browser), make the calendar \"Birthdays (Almanook)\" there, "
                       "and publish once."),
        QStringLiteral("URL")};
    QCommandLineOption user {QStringLiteral("user"),
                             QStringLiteral("With --caldav-setup: the user name on the server."),
                             QStringLiteral("NAME")};
    QCommandLineOption passwordCommand {QStringLiteral("password-command"),
                                        QStringLiteral("With --caldav-setup: a command that prints the password, run "
                                                       "each time it is needed, instead of the keyring."),
                                        QStringLiteral("CMD")};
    QCommandLineOption caFile {QStringLiteral("cafile"),
                               QStringLiteral("With --caldav-setup: trust the certificate authorities of <FILE> too."),
                               QStringLiteral("FILE")};
    QCommandLineOption fingerprint {
        QStringLiteral("trust-fingerprint"),
        QStringLiteral("With --caldav-setup: trust the server's certificate of this SHA-256 "
                       "fingerprint."),
        QStringLiteral("SHA256")};
    QCommandLineOption allowHttp {QStringLiteral("allow-http"),
                                  QStringLiteral("With --caldav-setup: allow plain http to a server that is not this "
                                                 "machine.")};
    QCommandLineOption calendar {QStringLiteral("calendar"),
                                 QStringLiteral("With --caldav-setup: publish to this existing calendar instead."),
                                 QStringLiteral("URL")};
    QCommandLineOption caldavForget {QStringLiteral("caldav-forget"),
                                     QStringLiteral("Forget the calendar server's settings (and its password in the "
                                                    "keyring).")};
    QCommandLineOption deleteCalendar {QStringLiteral("delete-calendar"),
                                       QStringLiteral("With --caldav-forget: delete the published calendar too.")};
    // h and help name one option.
    QCommandLineOption help {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption version {QStringLiteral("version"), QStringLiteral("Show the program's version.")};

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Reminds of the birthdays and events due in the editor's data file (beside the\n"
                           "programs, or in ~/.local/share/almanook for a system install): prints them, one a\n"
                           "line, and shows them in a desktop notification when a desktop session is there.\n\n"
                           "Exit status: 0 done (also when nothing is due or there is no desktop session),\n"
                           "1 the data file cannot be read, the calendar file cannot be written, or the\n"
                           "calendar server failed, 2 a bad option or value, or no calendar server set up,\n"
                           "3 a staying reminder already runs for this folder."));
        // An option left out here is refused by the parser as unknown.
        parser.addOptions({days, date, ics, noNotify, stay, caldav, caldavSetup, user, passwordCommand, caFile,
                           fingerprint, allowHttp, calendar, caldavForget, deleteCalendar, help, version});
        // -stay is read like --stay, not as the letters s, t, a and y.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    }
};

// The prefix of every refusal, as "almanook_remind: why".
const QString Program = QStringLiteral("almanook_remind");

} // namespace

ParsedRemindOptions RemindOptions::parse(const QStringList &arguments)
{
    Parser p;
    // A result with no options, only the message.
    auto refuse = [](const QString &why) {
        return ParsedRemindOptions {std::nullopt, QStringLiteral("%1: %2").arg(Program, why)};
    };
    // Fails on an unknown option or one missing its value, with Qt's text.
    if (!p.parser.parse(arguments))
        return refuse(p.parser.errorText());
    // No argument is positional, so the first one given is named in the refusal.
    if (!p.parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument \"%1\"").arg(p.parser.positionalArguments().first()));
    // A value given twice would leave the user guessing which one counts.
    for (const QCommandLineOption *option : {&p.days, &p.date, &p.ics, &p.caldavSetup, &p.user, &p.passwordCommand,
                                             &p.caFile, &p.fingerprint, &p.calendar}) {
        // Only options that take values are listed; a switch such as --stay given twice counts as
        // given once.
        if (p.parser.values(*option).size() > 1)
            return refuse(QStringLiteral("--%1 is given more than once").arg(option->names().first()));
    }

    RemindOptions options;
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    options.stay = p.parser.isSet(p.stay);
    // On unless --no-notify is given; the rules at the end may still turn it off.
    options.notify = !p.parser.isSet(p.noNotify);

    if (p.parser.isSet(p.days)) {
        const QString text = p.parser.value(p.days);
        // One to three digits are checked before toInt, so a sign, blanks or a number too long for
        // an int never reach it. "007" passes as 7, and a failed match gives -1, which is refused
        // with the numbers out of range.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
        const int n = digits.match(text).hasMatch() ? text.toInt() : -1;
        if (n < 0 || n > DueRule::MaxDays)
            return refuse(
                QStringLiteral("--days takes a whole number from 0 to %1, not \"%2\"").arg(DueRule::MaxDays).arg(text));
        options.days = n;
    }
    if (p.parser.isSet(p.date)) {
        const QString text = p.parser.value(p.date);
        // The form is checked first. fromString then gives an invalid date for a day that does not
        // exist, such as the thirtieth of February, and both cases get one message.
        static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
        const QDate date = form.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
        if (!date.isValid())
            return refuse(QStringLiteral("--date takes a date that exists, written YYYY-MM-DD, not \"%1\"").arg(text));
        options.date = date;
    }
    // Checked after --days and --stay are read, since the refusals below need them; the order of
    // the arguments on the command line does not matter.
    if (p.parser.isSet(p.ics)) {
        // An empty value, as from --ics=, is refused; "-" stands for standard output.
        options.ics = p.parser.value(p.ics);
        if (options.ics->isEmpty())
            return refuse(QStringLiteral("--ics takes the name of the calendar file to write, or - for standard "
                                         "output"));
        // The calendar holds every record: a window of days would leave some out.
        if (options.days)
            return refuse(QStringLiteral("--ics writes every record: it takes no --days"));
        if (options.stay && *options.ics == QLatin1String("-"))
            return refuse(QStringLiteral("--stay prints its reminders on standard output: with it, --ics takes the "
                                         "name of a file"));
    }
    if (options.stay && (options.days || options.date))
        return refuse(QStringLiteral("--stay reminds each new day of the real calendar: it takes neither --days nor "
                                     "--date"));

    options.caldav = p.parser.isSet(p.caldav);
    options.caldavForget = p.parser.isSet(p.caldavForget);
    options.deleteCalendar = p.parser.isSet(p.deleteCalendar);
    options.allowHttp = p.parser.isSet(p.allowHttp);
    if (p.parser.isSet(p.caldavSetup))
        options.caldavSetup = p.parser.value(p.caldavSetup);
    // The user and the CA file are empty when not given. The check below counts --user as given,
    // by isSet, even when its value is empty, but counts an empty --cafile as not given.
    options.user = p.parser.value(p.user);
    if (p.parser.isSet(p.passwordCommand))
        options.passwordCommand = p.parser.value(p.passwordCommand);
    options.caFile = p.parser.value(p.caFile);
    if (p.parser.isSet(p.calendar))
        options.calendar = p.parser.value(p.calendar);
    if (p.parser.isSet(p.fingerprint)) {
        // An empty result from normalFingerprint is taken as a value that is no fingerprint.
        options.fingerprint = normalFingerprint(p.parser.value(p.fingerprint));
        if (options.fingerprint.isEmpty())
            return refuse(QStringLiteral("--trust-fingerprint takes a SHA-256 fingerprint: 64 hex digits, colons "
                                         "allowed"));
    }
    // Any of these without --caldav-setup is refused. passwordCommand and calendar are optional,
    // so each counts as given even with an empty value.
    const bool setupOnly = p.parser.isSet(p.user) || options.passwordCommand || !options.caFile.isEmpty()
        || !options.fingerprint.isEmpty() || options.allowHttp || options.calendar;
    if (setupOnly && !options.caldavSetup)
        return refuse(QStringLiteral("--user, --password-command, --cafile, --trust-fingerprint, --allow-http and "
                                     "--calendar go with --caldav-setup"));
    // These are two ways to trust the server, and only one may be given.
    if (!options.caFile.isEmpty() && !options.fingerprint.isEmpty())
        return refuse(QStringLiteral("--cafile and --trust-fingerprint do not go together: give one"));
    if (options.deleteCalendar && !options.caldavForget)
        return refuse(QStringLiteral("--delete-calendar goes with --caldav-forget"));
    // How many of the three server actions are asked for; more than one is refused.
    const int servers = (options.caldavSetup ? 1 : 0) + (options.caldavForget ? 1 : 0) + (options.caldav ? 1 : 0);
    if (servers > 1)
        return refuse(QStringLiteral("--caldav-setup, --caldav and --caldav-forget do not go together: give one"));
    // --date is not among these: it is refused with --caldav-forget below, but not with
    // --caldav-setup.
    if ((options.caldavSetup || options.caldavForget) && (options.stay || options.days || options.ics))
        return refuse(QStringLiteral("--caldav-setup and --caldav-forget take neither --stay, --days nor --ics"));
    if (options.caldavForget && options.date)
        return refuse(QStringLiteral("--caldav-forget takes no --date"));
    if (options.caldav && options.days)
        return refuse(QStringLiteral("--caldav publishes every record: it takes no --days"));
    // With --stay, one run keeps both the server and the file current; without it, each is a
    // one-time action and they are not run together.
    if (options.caldav && !options.stay && options.ics)
        return refuse(QStringLiteral("--caldav and --ics go together only with --stay"));
    // No notification for a server setup or forgetting, nor for a one-time publish; --caldav with
    // --stay keeps it.
    if (options.caldavSetup || options.caldavForget || (options.caldav && !options.stay))
        options.notify = false;
    // Nor for a run that lists a window of days, takes another date or writes the calendar once. A
    // plain run and a --stay run keep the notification unless --no-notify was given.
    if (options.days || options.date || (options.ics && !options.stay))
        options.notify = false;
    // An empty message goes with the options.
    return {options, {}};
}

QString RemindOptions::helpText()
{
    // A Parser of its own, with the same options and description that parse uses.
    Parser p;
    return p.parser.helpText();
}
