/*
 * Runs the import command: it parses the arguments, reads every input whole (files, standard input
 * or an address book's cards), and then builds the plan inside the store's import transaction.
 * Unless the run is a dry run, this happens under the editor's lock. Inside the transaction it
 * prints the plan, asks the user if needed, and hands back the records to write. The records
 * folder is asked for twice: once without writing, for the address book, and once for the store,
 * writing only when this is not a dry run. Every failure goes to standard error after standard
 * output is flushed, and ends with Refused or BadUsage.
 */
#include "import/ImportProgram.h"

#include "dav/ServerSettings.h"
#include "import/CardDavSource.h"
#include "import/ImportInput.h"
#include "import/ImportLog.h"
#include "import/ImportPlan.h"
#include "store/Counted.h"
#include "store/DataFileProtocols.h"
#include "store/SingleInstance.h"
#include "store/TerminalOutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <optional>

namespace {

const QString Program = QStringLiteral("almanook_import");

// The parsed command line. With --carddav, the positional argument is the address book's URL and
// `files` is left empty.
struct Options
{
    bool dryRun = false;
    bool yes = false;
    bool oneWeek = false;
    QStringList files;
    std::optional<CardDavSource::Options> carddav; // the cards of an address book instead of files
};

// Three results are possible: options to run with; no options with an error to print; or no
// options and no error, when help or the version has already been written to `out`.
struct ParsedArguments
{
    std::optional<Options> options;
    QString error; // empty with no options: help or version shown
};

// Returns at the first refusal, and every error is prefixed with the program's name. Help and
// version are looked at only after the parser accepts the arguments, so an unknown option is
// refused even when --help is beside it.
ParsedArguments parse(const QStringList &arguments, QTextStream &out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Adds the birthdays and anniversaries of contacts (vCard files, as every address book\n"
                       "exports them) to the editor's data file (beside the programs, or in\n"
                       "~/.local/share/almanook for a system install). It shows what it will add, then\n"
                       "asks; \"-\" reads the cards from standard input.\n\n"
                       "Each input is read whole first, and may hold at most 64 MiB. An address book\n"
                       "on your server (--carddav) is read, never written.\n\n"
                       "Exit status: 0 added, nothing to add, a dry run or not agreed; 1 the data file,\n"
                       "the folder or the lock refused the change, or the memory ran out; 2 a bad\n"
                       "option, an input (a file or an address book) that cannot be read or is too\n"
                       "large, no address book set up or named, no answer to add, or standard output\n"
                       "that cannot be written."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QStringLiteral("Show what would be added, and stop."));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("Add without asking."));
    const QCommandLineOption oneWeek(QStringLiteral("one-week"),
                                     QStringLiteral("Remind of the new records one week ahead instead of two."));
    const QCommandLineOption carddav(
        QStringLiteral("carddav"),
        QStringLiteral("Read the cards of an address book on your server instead of files: the one\n"
                       "set up with almanook_remind --caldav-setup, or the one at URL."));
    const QCommandLineOption user(
        QStringLiteral("user"), QStringLiteral("With --carddav: the user name on the server."), QStringLiteral("NAME"));
    const QCommandLineOption passwordCommand(QStringLiteral("password-command"),
                                             QStringLiteral("With --carddav: a command that prints the password."),
                                             QStringLiteral("CMD"));
    const QCommandLineOption caFile(QStringLiteral("cafile"),
                                    QStringLiteral("With --carddav: trust the certificate authorities of FILE too."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption fingerprint(
        QStringLiteral("trust-fingerprint"),
        QStringLiteral("With --carddav: trust the server's certificate of this SHA-256\nfingerprint."),
        QStringLiteral("SHA256"));
    const QCommandLineOption allowHttp(QStringLiteral("allow-http"),
                                       QStringLiteral("With --carddav: allow plain http to a server that is not this\n"
                                                      "machine (the password would go unencrypted)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the program's version."));
    parser.addOptions(
        {dryRun, yes, oneWeek, carddav, user, passwordCommand, caFile, fingerprint, allowHttp, help, version});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A vCard file; - is standard input. With --carddav: the address\n"
                                                "book's URL, when it is not the set-up's."),
                                 QStringLiteral("FILE... | --carddav [URL]"));
    // A single dash takes a whole word, so -dry-run means the same as --dry-run.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const auto refuse = [](const QString &why) {
        return ParsedArguments {std::nullopt, QStringLiteral("%1: %2").arg(Program, why)};
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        out << parser.helpText();
        return {};
    }
    if (parser.isSet(version)) {
        out << Program << ' ' << QCoreApplication::applicationVersion() << '\n';
        return {};
    }
    Options options;
    options.dryRun = parser.isSet(dryRun);
    options.yes = parser.isSet(yes);
    options.oneWeek = parser.isSet(oneWeek);
    options.files = parser.positionalArguments();
    // Gathered before the --carddav branch so that the same options can be refused when --carddav
    // is absent.
    const bool serverOptions = parser.isSet(user) || parser.isSet(passwordCommand) || parser.isSet(caFile)
        || parser.isSet(fingerprint) || parser.isSet(allowHttp);
    if (parser.isSet(carddav)) {
        if (options.files.size() > 1)
            return refuse(QStringLiteral("--carddav reads one address book: give at most its URL, and no files"));
        if (parser.isSet(caFile) && parser.isSet(fingerprint))
            return refuse(QStringLiteral("give --cafile or --trust-fingerprint, not both"));
        CardDavSource::Options server;
        // `value(0)` gives an empty URL when no positional argument was given, which leaves the
        // choice to the set-up address book.
        server.url = options.files.value(0);
        server.user = parser.value(user);
        if (parser.isSet(passwordCommand))
            server.passwordCommand = parser.value(passwordCommand);
        server.caFile = parser.value(caFile);
        if (parser.isSet(fingerprint)) {
            server.fingerprint = normalFingerprint(parser.value(fingerprint));
            // An empty result from `normalFingerprint` is taken as a value that is no fingerprint.
            if (server.fingerprint.isEmpty())
                return refuse(QStringLiteral("--trust-fingerprint takes the 64 hex digits of a SHA-256 fingerprint"));
        }
        server.allowHttp = parser.isSet(allowHttp);
        options.carddav = server;
        // The URL came from the positional arguments. Clearing them keeps the input loop from
        // trying to open it as a file.
        options.files.clear();
        return {options, {}};
    }
    if (serverOptions)
        return refuse(QStringLiteral(
            "--user, --password-command, --cafile, --trust-fingerprint and --allow-http go with --carddav"));
    if (options.files.isEmpty())
        return refuse(QStringLiteral("no vCard file given"));
    // Standard input is read to its end the first time, so a second "-" would find nothing to
    // read.
    if (options.files.count(QStringLiteral("-")) > 1)
        return refuse(QStringLiteral("standard input (-) is given more than once"));
    return {options, {}};
}

// One input, read before the folder's lock is taken.
struct Source
{
    QString name; // as the notes name it
    QByteArray bytes;
    // Set only for an address book's resources, which come already parsed. A file's bytes are
    // parsed card by card later, inside the transaction.
    std::optional<QList<VCard>> cards; // read already: an address book's card
};

// Standard error after what standard output said before it, whichever of the two the user sees.
void complain(ImportProgram::Console &console, const QString &message)
{
    console.out.flush();
    console.err << message << '\n';
    console.err.flush();
}

QString records(qsizetype n)
{
    return counted(n, QStringLiteral("record"), QStringLiteral("records"));
}

} // namespace

// One folder serves both the reading request and the writing request.
int ImportProgram::run(const QStringList &arguments, const QString &folder, Console &console)
{
    return run(
        arguments, [&folder](bool) { return folder; }, console);
}

// `recordsFolder(false)` is used where only reading is needed, and `recordsFolder(!dryRun)` for
// the store, so a dry run never asks for a folder it would write.
int ImportProgram::run(const QStringList &arguments, const std::function<QString(bool writes)> &recordsFolder,
                       Console &console)
{
    const ParsedArguments parsed = parse(arguments, console.out);
    if (!parsed.options) {
        // An empty error with no options means help or the version was printed. That is a success
        // unless the output could not be written.
        if (parsed.error.isEmpty()) {
            // The help or the version, which must reach their reader too.
            if (const QString error = TerminalOutput::writeError(console.out); !error.isEmpty()) {
                complain(console, QStringLiteral("%1: standard output could not be written: %2.").arg(Program, error));
                return BadUsage;
            }
            return Done;
        }
        complain(console, parsed.error + QStringLiteral("\nTry %1 --help.").arg(Program));
        return BadUsage;
    }
    const Options &options = *parsed.options;

    // The inputs first, whole: an import that waits on a pipe or on the user's typing shuts nobody out of the
    // records meanwhile.
    std::vector<Source> sources;
    // An unreadable or oversized input stops the import with BadUsage, before any lock is taken or
    // any plan is shown.
    for (const QString &name : options.files) {
        const bool standardInput = name == QLatin1String("-");
        const ImportInput::Read read = standardInput ? ImportInput::readAll(console.in) : ImportInput::readFile(name);
        // File names go through `TerminalOutput::visible`, like every other text that comes from
        // outside.
        const QString shown = standardInput ? QStringLiteral("standard input") : TerminalOutput::visible(name);
        if (!read.bytes) {
            complain(console, QStringLiteral("%1: cannot read %2: %3").arg(Program, shown, read.error));
            return BadUsage;
        }
        // The bytes are kept whole here. Parsing waits for the transaction, so that an input takes
        // only its bytes and one card at a time.
        sources.push_back({shown, *read.bytes, std::nullopt});
    }
    if (options.carddav) {
        CardDavSource::Cards cards = CardDavSource::read(*options.carddav, recordsFolder(false));
        if (!cards.error.isEmpty()) {
            QString message = QStringLiteral("%1: %2").arg(Program, TerminalOutput::visible(cards.error));
            // Each name in `cards.books` follows the error on an indented line of its own.
            for (const QString &book : std::as_const(cards.books))
                message += QStringLiteral("\n  ") + TerminalOutput::visible(book);
            complain(console, message);
            return BadUsage;
        }
        // An address book without resources still becomes a source with an empty card list, so the
        // plan notes that no vCard was found in it.
        if (cards.resources.empty())
            sources.push_back({TerminalOutput::visible(cards.book), {}, QList<VCard>()});
        // Each resource becomes a source of its own, named by the resource in the notes.
        for (auto &[resource, read] : cards.resources)
            sources.push_back({TerminalOutput::visible(resource), {}, std::move(read)});
    }

    // A dry run writes nothing, not even the records folder.
    const QString folder = recordsFolder(!options.dryRun);

    // Never two writers at once: the editor's lock is held from before the file is read until it is written. A dry
    // run writes nothing, so it may look while the editor runs.
    std::optional<SingleInstance> lock;
    if (!options.dryRun) {
        // The lock is claimed after every input has been read, so a slow pipe never holds it.
        lock.emplace(folder);
        if (!lock->claim()) {
            // The lock holder's name picks the message: this program or almanook_connect gives
            // AnotherImport, and anything else gives EditorOpen. Either way the data file is not
            // read.
            complain(console,
                     lock->holder() == Program || lock->holder() == QLatin1String("almanook_connect") ? AnotherImport
                                                                                                      : EditorOpen);
            return Refused;
        }
    }

    RecordStore store(folder);
    DataFileProtocols protocols(store);
    const QString dataFile = TerminalOutput::visible(QDir::toNativeSeparators(store.dataFilePath()));
    int status = Done;
    bool writing = false;
    qsizetype added = 0;
    // The store calls this with the number of records in the file and writes what it returns.
    // Every path that declines returns an empty vector, and `status` and `writing` carry the
    // result out of the lambda.
    const auto outcome = protocols.runImportTransaction([&](int count) -> std::vector<ReminderRecord> {
        ImportPlan plan(store.RecordTable, count, options.oneWeek);
        for (const Source &source : sources) {
            if (source.cards)
                plan.addCards(source.name, *source.cards);
            else
                plan.addInput(source.name, source.bytes);
        }
        // The whole plan is printed before any question, so the user answers knowing every record,
        // duplicate and note.
        console.out << plan.text();
        // Nothing is added on a plan the user could not be shown.
        if (const QString error = TerminalOutput::writeError(console.out); !error.isEmpty()) {
            complain(
                console,
                QStringLiteral("%1: standard output could not be written: %2. Nothing was added.").arg(Program, error));
            status = BadUsage;
            return {};
        }
        const std::vector<ReminderRecord> &toAdd = plan.records();
        if (toAdd.empty()) {
            console.out << QStringLiteral("Nothing to add: %1 was left as it was.").arg(dataFile) << '\n';
            return {};
        }
        if (options.dryRun)
            return {};
        // A file that cannot take them all is refused by the store at once, with nothing to agree to.
        const bool fits = count + toAdd.size() <= std::size_t(RecordStore::MaxRecords);
        if (!options.yes && fits) {
            // Asking needs a terminal. When standard input was read as "-", it is already at its
            // end and cannot give the answer.
            if (!console.terminal || options.files.contains(QStringLiteral("-"))) {
                complain(console,
                         QStringLiteral("Nothing was added: there is no terminal to ask on. Add --yes to "
                                        "add these records without asking."));
                status = BadUsage;
                return {};
            }
            console.out << QStringLiteral("Add %1 to %2? [y/N] ").arg(records(qsizetype(toAdd.size())), dataFile);
            console.out.flush();
            // Only "y" or "Y" agrees, after trimming. An empty line or the end of input leaves the
            // file as it was.
            const QByteArray answer = console.in.readLine().trimmed();
            if (answer != "y" && answer != "Y") {
                console.out << QStringLiteral("Nothing was added.") << '\n';
                return {};
            }
        }
        writing = true;
        // Kept outside the lambda so that "Added N records" is printed only after the store
        // reports Done.
        added = qsizetype(toAdd.size());
        return toAdd;
    });
    // Any outcome but Done means the store refused. Its message is printed and the status becomes
    // Refused, even if it already held BadUsage.
    if (outcome.kind != DataFileProtocols::Outcome::Done) {
        complain(console, outcome.message);
        return Refused;
    }
    if (writing)
        console.out << QStringLiteral("Added %1 to %2.").arg(records(added), dataFile) << '\n';
    // Reported only when no earlier failure set the status, so an unwritable output after a failed
    // plan print is not reported twice.
    if (const QString error = TerminalOutput::writeError(console.out); !error.isEmpty() && status == Done) {
        complain(console, QStringLiteral("%1: standard output could not be written: %2.").arg(Program, error));
        status = BadUsage;
    }
    // A message that comes with Done does not change the status.
    if (!outcome.message.isEmpty()) {
        // The records are in; what went wrong after (a folder not flushed, say) is a warning.
        complain(console, outcome.message);
    }
    // Logged at info level, which this category hides unless logging rules enable it.
    qCInfo(lcImport) << "Import into" << folder << "ended with" << status;
    return status;
}
