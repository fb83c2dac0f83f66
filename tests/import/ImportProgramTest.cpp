// The plan, the question and the exit statuses of the import, run on a scratch folder with its console in memory.
#include "import/ImportProgram.h"
#include "import/ImportPlan.h"
#include "store/SingleInstance.h"
#include "support/StoreTestSupport.h"

#include <QBuffer>

#include <algorithm>

namespace {

// Four cards that make one plan. Zoe's first card is added. Abe's card gives two records, one
// without a year. Zoe's second card has the same name, month, day and event as her first, so it
// counts as already there even though the year differs. Cy's date does not exist, so it is
// skipped.
const QByteArray Cards = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoe\r\nBDAY:1990-12-24\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Abe\r\nBDAY:--0102\r\nANNIVERSARY:2001-06-05\r\n"
                         "END:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoe\r\nBDAY:1991-12-24\r\nEND:VCARD\r\n" // same day: there
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nBDAY:1990-02-30\r\nEND:VCARD\r\n";

// Each test gets a scratch folder from StoreFolder that holds cards.vcf with the bytes of Cards,
// and calls run as many times as it needs.
class ImportRun : public StoreFolder
{
protected:
    ImportRun()
    {
        cards = dir.filePath(QStringLiteral("cards.vcf"));
        writeBytes(cards, Cards);
    }

    // Runs the program with `arguments` after its name, `input` as standard input.
    int run(const QStringList &arguments, bool terminal = false, const QByteArray &input = {})
    {
        // QBuffer needs a pointer to a byte array it can modify, so the const input is copied
        // first.
        QByteArray inBytes = input;
        QBuffer in(&inBytes);
        in.open(QIODevice::ReadOnly);
        // Both captures are cleared so that a test comparing out or err exactly sees only the
        // latest run.
        out.clear();
        err.clear();
        // The streams flush into out and err when they are destroyed at the end of run, so the
        // text is complete by the time a test reads it.
        QTextStream outStream(&out), errStream(&err);
        ImportProgram::Console console {in, outStream, errStream, terminal};
        // The program name is put in front as the first argument, and the scratch folder is passed
        // as the folder whose store is used.
        return ImportProgram::run(QStringList {QStringLiteral("almanook_import")} + arguments, dir.path(), console);
    }

    // Path of the vCard file written by the constructor.
    QString cards;
    QString out;
    QString err;
};

// Expected output for Cards against an empty store, with %1 replaced by the source name. Records
// to add come first, then the already-there lines, then the skipped notes, then the totals.
const QString Plan = QStringLiteral("Zoe - Birthday - 24 December 1990\n"
                                    "Abe - Birthday - 2 January\n"
                                    "Abe - Anniversary - 5 June 2001\n"
                                    "already there: Zoe - Birthday - 24 December 1991\n"
                                    "%1, card 4 (Cy): the birthday \"1990-02-30\" is a date that does not exist, so it "
                                    "was skipped.\n"
                                    "3 records to add, 1 already there, 1 skipped\n");

TEST_F(ImportRun, AsksOnATerminalAndWritesOnlyOnYes)
{
    // With Abe's birthday already stored, Abe's card adds only the anniversary, so the question
    // asks about 2 records.
    writeGuardedData(makeRecord("Abe", 1, 2, 0, "Birthday").toLine());
    const QByteArray before = readBytes(data());
    const QString question = QStringLiteral("Add 2 records to %1? [y/N] ").arg(data());
    // None of these answers is "y": a "no", an empty line, "yes" and end of input all decline, and
    // none of them leaves a backup.
    for (const QByteArray answer : {"n\n", "\n", "yes\n", ""}) {
        SCOPED_TRACE(answer.toStdString());
        EXPECT_EQ(run({cards}, true, answer), ImportProgram::Done);
        EXPECT_TRUE(out.endsWith(question + QStringLiteral("Nothing was added.\n"))) << out.toStdString();
        EXPECT_EQ(readBytes(data()), before);
        EXPECT_FALSE(QFile::exists(backup()));
    }

    EXPECT_EQ(run({cards}, true, "y\n"), ImportProgram::Done);
    // The already-there lines now include both the stored Abe birthday and Zoe's second card. The
    // totals become 2, 2 and 1.
    EXPECT_EQ(out,
              QStringLiteral("Zoe - Birthday - 24 December 1990\n"
                             "Abe - Anniversary - 5 June 2001\n"
                             "already there: Abe - Birthday - 2 January\n"
                             "already there: Zoe - Birthday - 24 December 1991\n"
                             "%1, card 4 (Cy): the birthday \"1990-02-30\" is a date that does not exist, so it was "
                             "skipped.\n"
                             "2 records to add, 2 already there, 1 skipped\n")
                      .arg(cards)
                  + question + QStringLiteral("Added 2 records to %1.\n").arg(data()));
    EXPECT_EQ(err, QString());
    // Before the file is rewritten, its previous bytes are kept as the backup.
    EXPECT_EQ(readBytes(backup()), before);
    EXPECT_EQ(recordsIn(readBytes(data())),
              (std::vector {makeRecord("Abe", 1, 2, 0, "Birthday"), makeRecord("Abe", 6, 5, 2001, "Anniversary"),
                            makeRecord("Zoe", 12, 24, 1990, "Birthday")}));
    // After writing, the data file is made read-only again.
    EXPECT_TRUE(isReadOnly(data()));
}

TEST_F(ImportRun, WithoutATerminalOrWithCardsOnStandardInputItAsksNothingAndNeedsYes)
{
    const QString refusal = QStringLiteral("Nothing was added: there is no terminal to ask on. Add --yes to add these "
                                           "records without asking.\n");
    // Without a terminal, the plan is still printed, but a "y" on standard input is not taken as
    // an answer.
    EXPECT_EQ(run({cards}, false, "y\n"), ImportProgram::BadUsage);
    EXPECT_EQ(out, Plan.arg(cards));
    EXPECT_EQ(err, refusal);
    // When "-" makes standard input the card source, that input cannot also answer the question,
    // even on a terminal.
    EXPECT_EQ(run({QStringLiteral("-")}, true, Cards + "y\n"), ImportProgram::BadUsage);
    EXPECT_EQ(err, refusal);
    EXPECT_FALSE(QFile::exists(data()));

    // Options may come after the file name. With --yes, no question is printed.
    EXPECT_EQ(run({QStringLiteral("--one-week"), QStringLiteral("-"), QStringLiteral("--yes")}, true, Cards),
              ImportProgram::Done);
    EXPECT_EQ(out, Plan.arg(QStringLiteral("standard input")) + QStringLiteral("Added 3 records to %1.\n").arg(data()));
    const auto written = recordsIn(readBytes(data()));
    ASSERT_EQ(written.size(), 3u);
    for (const ReminderRecord &record : written) {
        // With --one-week, every added record has EveryYear set to True and TwoWeeks cleared.
        EXPECT_EQ(record.EveryYear, ReminderRecord::True);
        EXPECT_FALSE(record.TwoWeeks);
    }
}

TEST_F(ImportRun, ADryRunPrintsThePlanAndTouchesNothingEvenWhileTheEditorRuns)
{
    // Holding the editor's lock file stands in for a running editor.
    SingleInstance editor(dir.path());
    ASSERT_TRUE(editor.claim());
    // A dry run does not need the lock, so it succeeds and creates no data file or backup.
    EXPECT_EQ(run({QStringLiteral("--dry-run"), cards}), ImportProgram::Done);
    EXPECT_EQ(out, Plan.arg(cards));
    const QStringList untouched {QStringLiteral(".almanook_editor.lock"), QStringLiteral("cards.vcf")};
    EXPECT_EQ(folderNames(), untouched);

    // A real import is refused before any plan is printed, and the folder stays as it was.
    EXPECT_EQ(run({QStringLiteral("--yes"), cards}), ImportProgram::Refused);
    EXPECT_EQ(err, ImportProgram::EditorOpen + QLatin1Char('\n'));
    EXPECT_EQ(out, QString());
    EXPECT_EQ(folderNames(), untouched);
}

TEST_F(ImportRun, NothingToAddSaysSo)
{
    // The first import writes the three records. The second sees them plus Zoe's duplicate card as
    // already there, which gives 0, 4 and 1.
    EXPECT_EQ(run({QStringLiteral("--yes"), cards}), ImportProgram::Done);
    const QByteArray after = readBytes(data());
    // The file is made writable so the test can check whether the second run sets the read-only
    // guard again.
    setWritable(data(), true);
    // With nothing to add, no question is asked, even though a terminal is present.
    EXPECT_EQ(run({cards}, true), ImportProgram::Done);
    EXPECT_TRUE(out.endsWith(QStringLiteral("0 records to add, 4 already there, 1 skipped\nNothing to add: %1 was left "
                                            "as it was.\n")
                                 .arg(data())))
        << out.toStdString();
    EXPECT_TRUE(isWritable(data())) << "the guard was set by a command that wrote nothing";
    EXPECT_EQ(readBytes(data()), after);
}

TEST_F(ImportRun, RefusesBadOptionsAndInputsItCannotRead)
{
    struct Case
    {
        QStringList arguments;
        const char *error;
        int status;
    };
    // The missing file comes after a readable one and --yes. The whole run is still refused before
    // anything is written, and this error has no help hint.
    const Case cases[] = {
        {{}, "almanook_import: no vCard file given\nTry almanook_import --help.\n", ImportProgram::BadUsage},
        {{QStringLiteral("--now"), cards},
         "almanook_import: Unknown option 'now'.\nTry almanook_import --help.\n",
         ImportProgram::BadUsage},
        {{QStringLiteral("-"), QStringLiteral("-")},
         "almanook_import: standard input (-) is given more than once\nTry almanook_import --help.\n",
         ImportProgram::BadUsage},
        {{QStringLiteral("--yes"), cards, dir.filePath(QStringLiteral("missing.vcf"))},
         "almanook_import: cannot read %1: No such file or directory\n",
         ImportProgram::BadUsage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(run(c.arguments), c.status);
        // Only the last case holds %1, which stands for the missing file's path.
        EXPECT_EQ(
            err, QString::fromUtf8(c.error).replace(QStringLiteral("%1"), dir.filePath(QStringLiteral("missing.vcf"))));
        EXPECT_EQ(folderNames(), QStringList {QStringLiteral("cards.vcf")});
    }
}

TEST_F(ImportRun, AFileTheStoreRefusesEndsWithItsMessage)
{
    // Cut inside its second record.
    const QByteArray damaged = makeRecord("Abe", 1, 2).toLine() + "\"Cut\",3,";
    // One complete record followed by a cut one, written read-only.
    writeGuardedData(damaged);
    // The store's refusal stops the import before the plan is printed. The damaged file keeps its
    // bytes and its guard, and no backup is made.
    EXPECT_EQ(run({QStringLiteral("--yes"), cards}), ImportProgram::Refused);
    EXPECT_EQ(out, QString());
    EXPECT_TRUE(err.startsWith(QStringLiteral("The data file reminder_data.rem is damaged"))) << err.toStdString();
    EXPECT_EQ(readBytes(data()), damaged);
    EXPECT_TRUE(isReadOnly(data()));
    EXPECT_EQ(folderNames(), (QStringList {QStringLiteral("cards.vcf"), RecordStore::DataFileName}));
}

// What the import prints of a file is bounded and harmless: an input without a card says so, a card is named by
// its name as it would be written, a value is echoed cut short, and no byte of the file reaches the terminal as a
// control character (an escape sequence could retitle, clear or recolour it).
TEST_F(ImportRun, NotesSayWhatWasFoundBoundedAndWithoutControlCharacters)
{
    const QString empty = dir.filePath(QStringLiteral("empty.vcf"));
    // This text has no BEGIN:VCARD, so no card is found. The file gets its own note, and the
    // totals still follow.
    writeBytes(empty, "no card here\r\n");
    EXPECT_EQ(run({QStringLiteral("--dry-run"), empty}), ImportProgram::Done);
    EXPECT_TRUE(out.startsWith(QStringLiteral("%1: no vCard found\n0 records to add").arg(empty))) << out.toStdString();

    // A name of a megabyte, a date of escape sequences, then 500 broken dates of 2,000 digits each, in a file whose
    // name holds what a text's placeholder looks like.
    QByteArray card = "BEGIN:VCARD\r\nFN:" + QByteArray(1 << 20, 'N') + "\r\nBDAY:\x1b]0;retitled\x07\x1b[2J\r\n";
    // Each of these 500 values has 2,000 digits and cannot be read as a date.
    for (int k = 0; k < 500; ++k)
        card += "BDAY:" + QByteArray(2000, '9') + "\r\n";
    card += "END:VCARD\r\n";
    // The file name holds "%2", so a path that went through a second round of placeholder filling
    // would come out changed. The output must keep it exactly.
    const QString many = dir.filePath(QStringLiteral("many%2.vcf"));
    writeBytes(many, card);
    EXPECT_EQ(run({QStringLiteral("--dry-run"), many}), ImportProgram::Done);
    // Each note names its card by the name cut to 30 characters.
    const QString named = many + QStringLiteral(", card 1 (%1): ").arg(QString(30, QLatin1Char('N')));
    // A value is echoed up to 40 characters, followed by an ellipsis.
    const QString broken = named
        + QStringLiteral("the birthday \"%1\u2026\" is not a date that can be read, so it was skipped.\n")
              .arg(QString(40, QLatin1Char('9')));
    // The card has 502 notes: the cut name, the escape date and 500 broken dates. Ten are shown (1
    // + 1 + 8), so 492 are reported as not shown. ESC and BEL each appear as U+FFFD. Only the 501
    // dates count as skipped.
    EXPECT_EQ(
        out,
        named
            + QStringLiteral("the name is longer than 30 characters and was cut to \"%1\".\n")
                  .arg(QString(30, QLatin1Char('N')))
            + named
            + QStringLiteral("the birthday \"\ufffd]0;retitled\ufffd\ufffd[2J\" is not a date that can be read, so it "
                             "was skipped.\n")
            + broken.repeated(8) + named + QStringLiteral("492 more notes on this card are not shown.\n")
            + QStringLiteral("0 records to add, 0 already there, 501 skipped\nNothing to add: %1 was left as it "
                             "was.\n")
                  .arg(data()));

    // Many cards, each with a note: a thousand are shown.
    QByteArray cards;
    // Each of the 1,500 cards has an unreadable date, so each gives one note.
    for (int k = 0; k < 1500; ++k)
        cards += "BEGIN:VCARD\r\nFN:C" + QByteArray::number(k) + "\r\nBDAY:x\r\nEND:VCARD\r\n";
    writeBytes(many, cards);
    EXPECT_EQ(run({QStringLiteral("--dry-run"), many}), ImportProgram::Done);
    // The output has 1,000 notes plus three more lines: the count of hidden notes, the totals, and
    // "Nothing to add".
    EXPECT_EQ(out.count(QLatin1Char('\n')), 1000 + 3);
    // Cards are numbered from 1, so card 1000 is C999 and is the last card shown.
    EXPECT_TRUE(out.contains(QStringLiteral(", card 1000 (C999): the birthday \"x\"")));
    EXPECT_FALSE(out.contains(QStringLiteral("(C1000)")));
    EXPECT_TRUE(out.contains(QStringLiteral("\n500 more notes are not shown.\n0 records to add")));
}

// Marks of direction in a value cannot turn a note's line round on the terminal.
TEST_F(ImportRun, MarksOfDirectionInAValueAreShownAsPlaceholders)
{
    const QString turned = dir.filePath(QStringLiteral("turned.vcf"));
    // The birthday holds two marks of direction, one before the digits and one after them.
    writeBytes(turned,
               "BEGIN:VCARD\r\nFN:K\r\nBDAY:\xe2\x80\xae"
               "1990\xe2\x81\xa6x\r\nEND:VCARD\r\n");
    EXPECT_EQ(run({QStringLiteral("--dry-run"), turned}), ImportProgram::Done);
    // Each mark is echoed as U+FFFD, which leaves the quoted value in its written order.
    EXPECT_TRUE(out.contains(QStringLiteral("the birthday \"\ufffd1990\ufffdx\" is not a date"))) << out.toStdString();
}

// One card of many dates with one name and day, each of its own label, is planned in time in proportion to it: the
// duplicate check tells them apart by their events.
TEST_F(ImportRun, ManyDatesOfOneNameAndDayArePlannedInTimeInProportion)
{
    QByteArray card = "BEGIN:VCARD\r\nFN:Many\r\n";
    const int dates = 20000;
    // Every item has the same date but its own X-ABLabel, which becomes the record's event.
    for (int k = 0; k < dates; ++k)
        card += "item" + QByteArray::number(k) + ".X-ABDATE:2000-01-01\r\nitem" + QByteArray::number(k) + ".X-ABLabel:L"
            + QByteArray::number(k) + "\r\n";
    // And each once more, which is there already.
    card += card.sliced(card.indexOf("item")) + "END:VCARD\r\n";
    const QString labelled = dir.filePath(QStringLiteral("labelled.vcf"));
    writeBytes(labelled, card);
    // The repeated 20,000 items match the first ones by name, day and label, so each is counted as
    // already there.
    EXPECT_EQ(run({QStringLiteral("--dry-run"), labelled}), ImportProgram::Done);
    // Records are listed in card order, with the label in the event's place.
    EXPECT_TRUE(out.startsWith(QStringLiteral("Many - L0 - 1 January 2000\nMany - L1 - 1 January 2000\n")));
    EXPECT_TRUE(out.contains(QStringLiteral("\n20000 records to add, 20000 already there, 0 skipped\n")))
        << out.right(200).toStdString();
}

TEST(ImportPlanText, NamesEveryRecordWithItsYearWhenItHasOne)
{
    // A year of 0 means no year, so the line ends at the month.
    EXPECT_EQ(ImportPlan::line(makeRecord("Town fair", 9, 2, 0, "Bake sale")),
              QStringLiteral("Town fair - Bake sale - 2 September"));
    // Leading spaces of the name are dropped. With no event given, the line shows Birthday.
    EXPECT_EQ(ImportPlan::line(makeRecord("  Ann", 1, 31, 1999)), QStringLiteral("Ann - Birthday - 31 January 1999"));
}

// Only a record of the same name, month, day and event is the card's already: the file's months and days are
// whole numbers, whatever they hold.
TEST(ImportPlanDuplicates, AreTheSameNameMonthDayAndEventOnly)
{
    RecordArray file;
    // The stored month is 258, not 2, so it does not match the card's February. The same holds for
    // Bob's day in the next line.
    file.append(makeRecord("Ann", 2 + 256, 3));
    file.append(makeRecord("Bob", 4, 5 + 256));
    // The event differs from the card's birthday, so Cy's card is added.
    file.append(makeRecord("Cy", 6, 7, 0, "Anniversary"));
    // The padded stored name matches both Dee cards, "Dee" and "Dee ", and the 1950 year on the
    // second card does not matter. That makes the 2 already there.
    file.append(makeRecord("  Dee  ", 8, 9));
    ImportPlan plan(file, file.count(), false);
    const QList<VCard> cards = VCardReader::read("BEGIN:VCARD\r\nFN:Ann\r\nBDAY:--0203\r\nEND:VCARD\r\n"
                                                 "BEGIN:VCARD\r\nFN:Bob\r\nBDAY:--0405\r\nEND:VCARD\r\n"
                                                 "BEGIN:VCARD\r\nFN:Cy\r\nBDAY:--0607\r\nEND:VCARD\r\n"
                                                 "BEGIN:VCARD\r\nFN:Dee\r\nBDAY:--0809\r\nEND:VCARD\r\n"
                                                 "BEGIN:VCARD\r\nFN:Dee \r\nBDAY:1950-08-09\r\nEND:VCARD\r\n");
    plan.addCards(QStringLiteral("cards.vcf"), cards);
    QStringList added;
    // records() holds only the planned additions, in card order.
    for (const ReminderRecord &record : plan.records())
        added.append(ImportPlan::line(record));
    EXPECT_EQ(added,
              (QStringList {"Ann - Birthday - 3 February", "Bob - Birthday - 5 April", "Cy - Birthday - 7 June"}));
    EXPECT_EQ(plan.alreadyThere(), 2);
}

} // namespace
