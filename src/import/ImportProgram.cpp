#include "import/ImportProgram.h"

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

struct Options
{
    bool dryRun = false;
    bool yes = false;
    bool oneWeek = false;
    QStringList files;
};

struct ParsedArguments
{
    std::optional<Options> options;
    QString error; // empty with no options: help or version shown
};

ParsedArguments parse(const QStringList &arguments, QTextStream &out)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Adds the birthdays and anniversaries of contacts (vCard files, as every address book\n"
                       "exports them) to the editor's data file (beside the programs, or in\n"
                       "~/.local/share/almanook for a system install). It shows what it will add, then\n"
                       "asks; \"-\" reads the cards from standard input.\n\n"
                       "Each input is read whole first, and may hold at most 64 MiB.\n\n"
                       "Exit status: 0 added, nothing to add, a dry run or not agreed; 1 the data file,\n"
                       "the folder or the lock refused the change, or the memory ran out; 2 a bad\n"
                       "option, an input that cannot be read or is too large, no answer to add, or\n"
                       "standard output that cannot be written."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"), QStringLiteral("Show what would be added, and stop."));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("Add without asking."));
    const QCommandLineOption oneWeek(QStringLiteral("one-week"),
                                     QStringLiteral("Remind of the new records one week ahead instead of two."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the program's version."));
    parser.addOptions({dryRun, yes, oneWeek, help, version});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A vCard file; - is standard input."),
                                 QStringLiteral("FILE..."));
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
    if (options.files.isEmpty())
        return refuse(QStringLiteral("no vCard file given"));
    if (options.files.count(QStringLiteral("-")) > 1)
        return refuse(QStringLiteral("standard input (-) is given more than once"));
    return {options, {}};
}

// One input, read before the folder's lock is taken.
struct Source
{
    QString name; // as the notes name it
    QByteArray bytes;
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

int ImportProgram::run(const QStringList &arguments, const QString &folder, Console &console)
{
    return run(
        arguments, [&folder](bool) { return folder; }, console);
}

int ImportProgram::run(const QStringList &arguments, const std::function<QString(bool writes)> &recordsFolder,
                       Console &console)
{
    const ParsedArguments parsed = parse(arguments, console.out);
    if (!parsed.options) {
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
    for (const QString &name : options.files) {
        const bool standardInput = name == QLatin1String("-");
        const ImportInput::Read read = standardInput ? ImportInput::readAll(console.in) : ImportInput::readFile(name);
        const QString shown = standardInput ? QStringLiteral("standard input") : TerminalOutput::visible(name);
        if (!read.bytes) {
            complain(console, QStringLiteral("%1: cannot read %2: %3").arg(Program, shown, read.error));
            return BadUsage;
        }
        sources.push_back({shown, *read.bytes});
    }

    // A dry run writes nothing, not even the records folder.
    const QString folder = recordsFolder(!options.dryRun);

    // Never two writers at once: the editor's lock is held from before the file is read until it is written. A dry
    // run writes nothing, so it may look while the editor runs.
    std::optional<SingleInstance> lock;
    if (!options.dryRun) {
        lock.emplace(folder);
        if (!lock->claim()) {
            complain(console, lock->holder() == Program ? AnotherImport : EditorOpen);
            return Refused;
        }
    }

    RecordStore store(folder);
    DataFileProtocols protocols(store);
    const QString dataFile = TerminalOutput::visible(QDir::toNativeSeparators(store.dataFilePath()));
    int status = Done;
    bool writing = false;
    qsizetype added = 0;
    const auto outcome = protocols.runImportTransaction([&](int count) -> std::vector<ReminderRecord> {
        ImportPlan plan(store.RecordTable, count, options.oneWeek);
        for (const Source &source : sources)
            plan.addInput(source.name, source.bytes);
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
            if (!console.terminal || options.files.contains(QStringLiteral("-"))) {
                complain(console,
                         QStringLiteral("Nothing was added: there is no terminal to ask on. Add --yes to "
                                        "add these records without asking."));
                status = BadUsage;
                return {};
            }
            console.out << QStringLiteral("Add %1 to %2? [y/N] ").arg(records(qsizetype(toAdd.size())), dataFile);
            console.out.flush();
            const QByteArray answer = console.in.readLine().trimmed();
            if (answer != "y" && answer != "Y") {
                console.out << QStringLiteral("Nothing was added.") << '\n';
                return {};
            }
        }
        writing = true;
        added = qsizetype(toAdd.size());
        return toAdd;
    });
    if (outcome.kind != DataFileProtocols::Outcome::Done) {
        complain(console, outcome.message);
        return Refused;
    }
    if (writing)
        console.out << QStringLiteral("Added %1 to %2.").arg(records(added), dataFile) << '\n';
    if (const QString error = TerminalOutput::writeError(console.out); !error.isEmpty() && status == Done) {
        complain(console, QStringLiteral("%1: standard output could not be written: %2.").arg(Program, error));
        status = BadUsage;
    }
    if (!outcome.message.isEmpty()) {
        // The records are in; what went wrong after (a folder not flushed, say) is a warning.
        complain(console, outcome.message);
    }
    qCInfo(lcImport) << "Import into" << folder << "ended with" << status;
    return status;
}
