#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks of almanook_remind. `--days` and `--date` print only; `--stay` keeps reminding
// each new day and takes neither of them (a fixed date never changes, and a list of N days is not a reminder).
// `--ics FILE` writes the calendar of every record and exits; with `--stay` it keeps that file current.
struct RemindOptions
{
    std::optional<int> days; // --days N: every record within N days, whatever its lead
    std::optional<QDate> date; // --date YYYY-MM-DD: as if today were that date
    std::optional<QString> ics; // --ics FILE: the calendar file to write, "-" for standard output
    bool notify = true; // false with --no-notify, --days, --date, or --ics without --stay
    bool stay = false;
    bool help = false;
    bool version = false;

    // The user's calendar server: set up, publish, forget.
    std::optional<QString> caldavSetup; // --caldav-setup URL: the address the user typed
    QString user; // --user NAME
    std::optional<QString> passwordCommand; // --password-command CMD
    QString caFile; // --cafile FILE
    QString fingerprint; // --trust-fingerprint SHA256, as 64 hex digits
    bool allowHttp = false; // --allow-http
    std::optional<QString> calendar; // --calendar URL: an existing calendar instead of making one
    bool caldav = false; // --caldav: publish (and exit, unless --stay)
    bool caldavForget = false; // --caldav-forget
    bool deleteCalendar = false; // --delete-calendar, with --caldav-forget

    // `arguments` includes the program's name first, as QCoreApplication::arguments() gives it.
    static struct ParsedRemindOptions parse(const QStringList &arguments);
    static QString helpText();
};

struct ParsedRemindOptions
{
    std::optional<RemindOptions> options;
    QString error; // one sentence for standard error when `options` is empty
};
