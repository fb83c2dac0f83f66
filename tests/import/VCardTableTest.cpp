/*
 * Tests the vCard reader and the rules that make a contact from a card. Each Row's lines are
 * wrapped in BEGIN and END, read by VCardReader::read and turned into a contact by
 * CardRules::contactOf. The contact is then compared, through described(), with the expected text,
 * a part of the notes and the count skipped. Forms covers date forms, names, escapes, folding and
 * letters outside the code page; Exporters covers lines as address books write them. The VCardFile
 * tests read whole files: line ends, byte order marks, text outside cards, cards without END,
 * quoted parameters, the callback form with its wanted names, and inputs long enough that reading
 * them must stay in proportion to their size.
 */
#include "../support/QtPrinters.h"
#include "import/CardRules.h"
#include "import/VCardReader.h"
#include "store/Windows1252.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// What a card gave, written plainly: the stored name (as UTF-8), then "month/day/year event" for each date.
std::string described(const CardRules::Contact &contact)
{
    // The stored name is held in Windows-1252 bytes, so it is decoded before it is compared. An
    // empty name is shown as "-" so that a card left without a name still reads plainly, as in the
    // "no name" and "emoji alone" rows.
    QString text = contact.storedName.isEmpty() ? QStringLiteral("-") : Windows1252::decode(contact.storedName);
    // Each date is added as " | month/day/year event". A date without a year has year 0, so
    // "BDAY:--0415" is described as "Ann | 4/15/0 Birthday". The event is Windows-1252 bytes as
    // well, decoded the same way.
    for (const CardRules::Date &date : contact.dates)
        text += QStringLiteral(" | %1/%2/%3 %4")
                    .arg(date.month)
                    .arg(date.day)
                    .arg(date.year)
                    .arg(Windows1252::decode(date.event));
    // toStdString gives UTF-8, which is why the expected texts in the tables are written as UTF-8
    // literals, such as "François €œ" or "Dvorák".
    return text.toStdString();
}

// One parameter case. Only `what` and `lines` have no default, and a row that leaves out `note`
// and `skipped` expects no notes and nothing skipped.
struct Row
{
    // Shown by PrintTo in googletest's output, so a failing row is named by this text rather than
    // by its bytes.
    const char *what;
    QByteArray lines; // the card's lines between BEGIN and END, CR LF after each
    const char *gives; // described() of the contact
    const char *note = ""; // a part of the notes, or "" for none
    // The number of dates, or of the card's dates, that the rules passed over, compared with
    // contact.skipped. In "no name" both the BDAY and the ANNIVERSARY are dropped, so it is 2. A
    // 29 February taken as 28 February is kept and counts 0.
    int skipped = 0;
};

// Found by googletest through argument-dependent lookup in this namespace; without it a failing
// row would be printed as raw bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.what;
}

// The fixture holds nothing: the Forms and Exporters tables are each instantiated over the same
// test.
class VCardLines : public ::testing::TestWithParam<Row>
{
};

TEST_P(VCardLines, GiveTheirDatesOrANote)
{
    const Row &row = GetParam();
    // A row holds only the inside of its card, and every row must give exactly one card, or the
    // rest of the test would read cards.front() of the wrong size.
    const QList<VCard> cards = VCardReader::read("BEGIN:VCARD\r\n" + row.lines + "END:VCARD\r\n");
    ASSERT_EQ(cards.size(), 1);
    const CardRules::Contact contact = CardRules::contactOf(cards.front());
    EXPECT_EQ(described(contact), row.gives);
    // The notes are joined so that a row's note is looked for as a part of all of them, and a row
    // need give only a distinctive piece, such as "does not exist".
    const QString notes = contact.notes.join(QLatin1Char('\n'));
    // An empty note is a claim too: the notes must then be empty, so a row whose rules begin to
    // say something unexpected fails.
    if (*row.note == '\0')
        EXPECT_TRUE(notes.isEmpty()) << notes.toStdString();
    else
        EXPECT_TRUE(notes.contains(QString::fromUtf8(row.note))) << notes.toStdString();
    // Checked for every row, so a date turned into a note but not counted, or counted twice, shows
    // here.
    EXPECT_EQ(contact.skipped, row.skipped);
}

// The rows on 29 February follow the leap rule: 2000 and 1600 are leap and kept as 28 February
// with a note, while 1990 and 1900 are not and are skipped as dates that do not exist. The year
// runs from 1 to 9999, and year 0 is refused.
const Row Forms[] = {
    // The date forms, with and without a year, with a time that is passed over.
    {"extended", "FN:Ann\r\nBDAY:1990-04-15\r\n", "Ann | 4/15/1990 Birthday"},
    {"basic", "FN:Ann\r\nBDAY:19900415\r\n", "Ann | 4/15/1990 Birthday"},
    {"extended with a time", "FN:Ann\r\nBDAY:1990-04-15T10:30:00Z\r\n", "Ann | 4/15/1990 Birthday"},
    {"basic with a time", "FN:Ann\r\nBDAY:19900415T103000\r\n", "Ann | 4/15/1990 Birthday"},
    {"basic without a year", "FN:Ann\r\nBDAY:--0415\r\n", "Ann | 4/15/0 Birthday"},
    {"extended without a year", "FN:Ann\r\nBDAY:--04-15\r\n", "Ann | 4/15/0 Birthday"},
    {"VALUE=date", "FN:Ann\r\nBDAY;VALUE=date:1990-04-15\r\n", "Ann | 4/15/1990 Birthday"},
    {"VALUE=date-and-or-time", "FN:Ann\r\nBDAY;VALUE=date-and-or-time:--0415\r\n", "Ann | 4/15/0 Birthday"},
    {"the earliest year", "FN:Ann\r\nBDAY:0001-01-01\r\n", "Ann | 1/1/1 Birthday"},
    {"the latest year", "FN:Ann\r\nBDAY:9999-12-31\r\n", "Ann | 12/31/9999 Birthday"},
    // The anniversaries, each exporter's.
    {"ANNIVERSARY", "FN:Ann\r\nANNIVERSARY:20100620\r\n", "Ann | 6/20/2010 Anniversary"},
    {"X-ANNIVERSARY", "FN:Ann\r\nX-ANNIVERSARY:2010-06-20\r\n", "Ann | 6/20/2010 Anniversary"},
    {"X-EVOLUTION-ANNIVERSARY", "FN:Ann\r\nX-EVOLUTION-ANNIVERSARY:2010-06-20\r\n", "Ann | 6/20/2010 Anniversary"},
    {"X-MS-ANNIVERSARY", "FN:Ann\r\nX-MS-ANNIVERSARY:20100620\r\n", "Ann | 6/20/2010 Anniversary"},
    {"a birthday and an anniversary", "FN:Ann\r\nBDAY:1990-04-15\r\nANNIVERSARY:2010-06-20\r\n",
     "Ann | 4/15/1990 Birthday | 6/20/2010 Anniversary"},
    // Names and parameters in any case, groups.
    {"lower case", "fn:Ann\r\nbday;value=date:1990-04-15\r\n", "Ann | 4/15/1990 Birthday"},
    {"mixed case", "Fn:Ann\r\nBday;Value=Date:19900415\r\n", "Ann | 4/15/1990 Birthday"},
    {"a group", "item1.FN:Ann\r\nitem2.BDAY:1990-04-15\r\n", "Ann | 4/15/1990 Birthday"},
    // What gives no record, and 29 February.
    {"VALUE=text", "FN:Ann\r\nBDAY;VALUE=text:circa 1800\r\n", "Ann", "\"circa 1800\" is text, not a date", 1},
    {"text without VALUE", "FN:Ann\r\nBDAY:circa 1800\r\n", "Ann", "\"circa 1800\" is not a date that can be read", 1},
    {"no day", "FN:Ann\r\nBDAY:1990-04\r\n", "Ann", "\"1990-04\" is not a date", 1},
    {"30 February", "FN:Ann\r\nBDAY:1990-02-30\r\n", "Ann", "\"1990-02-30\" is a date that does not exist", 1},
    {"month 13", "FN:Ann\r\nBDAY:19901301\r\n", "Ann", "\"19901301\" is a date that does not exist", 1},
    {"29 February of a year not leap", "FN:Ann\r\nBDAY:1990-02-29\r\n", "Ann", "does not exist", 1},
    {"29 February of a century not leap", "FN:Ann\r\nBDAY:1900-02-29\r\n", "Ann", "does not exist", 1},
    {"29 February of a century leap", "FN:Ann\r\nBDAY:1600-02-29\r\n", "Ann | 2/28/1600 Birthday",
     "taken as 28 February"},
    {"31 April", "FN:Ann\r\nBDAY:--0431\r\n", "Ann", "\"--0431\" is a date that does not exist", 1},
    {"day 0", "FN:Ann\r\nBDAY:1990-04-00\r\n", "Ann", "\"1990-04-00\" is a date that does not exist", 1},
    {"31 December", "FN:Ann\r\nBDAY:1990-12-31\r\n", "Ann | 12/31/1990 Birthday"},
    {"year 0", "FN:Ann\r\nBDAY:0000-04-15\r\n", "Ann", "\"0000-04-15\" has a year outside 1 to 9999", 1},
    {"29 February", "FN:Ann\r\nBDAY:2000-02-29\r\n", "Ann | 2/28/2000 Birthday",
     "the birthday on 29 February was taken as 28 February"},
    {"29 February without a year", "FN:Ann\r\nBDAY:--0229\r\n", "Ann | 2/28/0 Birthday", "taken as 28 February"},
    {"one bad date among good ones", "FN:Ann\r\nBDAY:1990-02-30\r\nANNIVERSARY:2010-06-20\r\n",
     "Ann | 6/20/2010 Anniversary", "the birthday \"1990-02-30\"", 1},
    // Lines folded with a blank or a tab, escapes.
    {"folded with a blank", "FN:Anna \r\n Smith\r\nBDAY:1990-\r\n 04-15\r\n", "Anna Smith | 4/15/1990 Birthday"},
    {"folded with a tab", "FN:Anna\r\n\t Smith\r\nBDAY:1990-04-15\r\n", "Anna Smith | 4/15/1990 Birthday"},
    {"escaped comma and semicolon", "FN:Smith\\, Anna\\; Bo\r\nBDAY:1990-04-15\r\n",
     "Smith, Anna; Bo | 4/15/1990 Birthday"},
    {"escaped backslash", "FN:Ann\\\\Bo\r\nBDAY:1990-04-15\r\n", "Ann\\Bo | 4/15/1990 Birthday"},
    {"escaped line ends", "FN:Ann\\nBo\\NCy\r\nBDAY:1990-04-15\r\n", "Ann Bo Cy | 4/15/1990 Birthday"},
    // The name.
    {"N without FN", "N:Smith;Anna;Marie;Dr.;\r\nBDAY:1990-04-15\r\n", "Anna Smith | 4/15/1990 Birthday"},
    {"an empty FN and N", "FN:\r\nN:Smith;Anna;;;\r\nBDAY:1990-04-15\r\n", "Anna Smith | 4/15/1990 Birthday"},
    {"ORG alone", "ORG:Town Council;Parks\r\nX-ANNIVERSARY:1950-05-01\r\n", "Town Council | 5/1/1950 Anniversary"},
    {"no name", "BDAY:1990-04-15\r\nANNIVERSARY:2010-06-20\r\n", "-", "the card has no name (FN, N or ORG)", 2},
    {"a double quote", "FN:Bob \"the Builder\" Jones\r\nBDAY:1990-04-15\r\n",
     "Bob 'the Builder' Jones | 4/15/1990 Birthday"},
    {"a control character",
     "FN:Ann\x01"
     "Bo\r\nBDAY:1990-04-15\r\n",
     "Ann Bo | 4/15/1990 Birthday"},
    {"31 characters", "FN:Annabel Marie-Louise Smithson X\r\nBDAY:1990-04-15\r\n",
     "Annabel Marie-Louise Smithson | 4/15/1990 Birthday",
     "the name is longer than 30 characters and was cut to \"Annabel Marie-Louise Smithson\""},
    // Letters the code page lacks, in the nearest letters it has, with a note.
    {"Polish", "FN:\xc5\x81ukasz Nowak\r\nBDAY:1990-04-15\r\n", "Lukasz Nowak | 4/15/1990 Birthday",
     "the name \"Łukasz Nowak\" is written \"Lukasz Nowak\", in the nearest letters the data file has."},
    {"Czech", "FN:Dvo\xc5\x99\xc3\xa1k\r\nBDAY:1990-04-15\r\n", "Dvorák | 4/15/1990 Birthday",
     "the name \"Dvořák\" is written \"Dvorák\""},
    {"Greek", "FN:\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1\r\nBDAY:1990-04-15\r\n", "Sophía | 4/15/1990 Birthday",
     "the name \"Σοφία\" is written \"Sophía\""},
    {"Chinese", "FN:\xe7\x8e\x8b\xe4\xbc\x9f\r\nBDAY:1990-04-15\r\n", "wang wei | 4/15/1990 Birthday",
     "the name \"王伟\" is written \"wang wei\""},
    {"Russian, as people write it in Latin letters",
     "FN:\xd0\xae\xd0\xbb\xd0\xb8\xd1\x8f "
     "\xd0\xa9\xd0\xb5\xd1\x80\xd0\xb1\xd0\xb0\xd0\xba\xd0\xbe\xd0\xb2\xd0\xb0\r\nBDAY:1990-04-15\r\n",
     "Yuliya Shcherbakova | 4/15/1990 Birthday", "is written \"Yuliya Shcherbakova\""},
    {"Chinese, its tone marks gone whether the code page has them or not",
     "FN:\xe7\x8e\x8b\xe6\x98\x8e\r\nBDAY:1990-04-15\r\n", "wang ming | 4/15/1990 Birthday",
     "is written \"wang ming\""},
    {"Chinese, long: cut as any name", "FN:" + QByteArray("\xe7\x8e\x8b").repeated(10000) + "\r\nBDAY:1990-04-15\r\n",
     "wang wang wang wang wang wang | 4/15/1990 Birthday", "is longer than 30 characters"},
    {"marks of direction, joiners and a soft hyphen, which show nothing",
     "FN:Anna\xe2\x80\x8f Smith\xe2\x80\x8d\xc2\xad\r\nBDAY:1990-04-15\r\n", "Anna Smith | 4/15/1990 Birthday"},
    {"a name of such marks alone", "FN:\xc2\xad\xe2\x80\x8d\r\nBDAY:1990-04-15\r\n", "-",
     "the card has no name (FN, N or ORG)", 1},
    {"emoji alone", "FN:\xf0\x9f\x98\x80\xf0\x9f\x8e\x82\r\nBDAY:1990-04-15\r\n", "-",
     "the name \"😀🎂\" has no letter the data file can hold, so the card was skipped.", 1},
    {"outside Windows-1252 only after the 30th character",
     "FN:Alexandra Konstantinopoulou-Smith \xe6\x9d\x8e\r\nBDAY:1990-04-15\r\n",
     "Alexandra Konstantinopoulou-Sm | 4/15/1990 Birthday", "is written \"Alexandra Konstantinopoulou-Smith li\""},
    {"Windows-1252's own letters", "FN:Fran\xc3\xa7ois \xe2\x82\xac\xc5\x93\r\nBDAY:1990-04-15\r\n",
     "François €œ | 4/15/1990 Birthday"},
    {"a letter and its combining mark", "FN:Rene\xcc\x81\r\nBDAY:1990-04-15\r\n", "René | 4/15/1990 Birthday"},
    {"no date: nothing said", "FN:\xc5\x81ukasz\r\nTEL:123\r\n", "-"},
};
// Each row becomes its own test case, named by index, with PrintTo giving the row's `what` in any
// failure.
INSTANTIATE_TEST_SUITE_P(Forms, VCardLines, ::testing::ValuesIn(Forms));

// Lines as the address books named write them.
const Row Exporters[] = {
    // A phone's export (Android, version 2.1): quoted-printable UTF-8, soft line breaks that go on with "=".
    {"phone",
     "VERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC=6C=6C=65=72;=4A=C3=BC=72=67=65=6E;;;\r\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4A=C3=BC=72=67=65=6E=20=\r\n=4D=C3=BC=6C=6C=65=72\r\n"
     "TEL;CELL:+49 170 1234567\r\nBDAY:1984-07-09\r\n",
     "Jürgen Müller | 7/9/1984 Birthday"},
    {"phone without a year", "VERSION:2.1\r\nN:Ng;Kim;;;\r\nFN:Kim Ng\r\nBDAY:--07-09\r\n", "Kim Ng | 7/9/0 Birthday"},
    {"phone, name by N only",
     "VERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=85berg;=C3=85sa;;;\r\nBDAY:1979-03-02\r\n",
     "Åsa Åberg | 3/2/1979 Birthday"},
    // Thunderbird: version 4.0 with VALUE=DATE, and the older 3.0 form.
    {"Thunderbird 4.0",
     "VERSION:4.0\r\nFN:Jane Doe\r\nN:Doe;Jane;;;\r\nEMAIL;PREF=1:jane@example.org\r\nBDAY;VALUE=DATE:19800102\r\n"
     "ANNIVERSARY;VALUE=DATE:20050917\r\nUID:7c4b1e2a-0000-4000-8000-000000000001\r\n",
     "Jane Doe | 1/2/1980 Birthday | 9/17/2005 Anniversary"},
    {"Thunderbird without a year", "VERSION:4.0\r\nFN:Jane Doe\r\nBDAY;VALUE=DATE:--0102\r\n",
     "Jane Doe | 1/2/0 Birthday"},
    {"Thunderbird 3.0", "VERSION:3.0\r\nFN:Jane Doe\r\nBDAY:1980-01-02\r\n", "Jane Doe | 1/2/1980 Birthday"},
    // Evolution.
    {"Evolution",
     "VERSION:3.0\r\nX-EVOLUTION-FILE-AS:Doe\\, John\r\nFN:John Doe\r\nN:Doe;John;;;\r\nBDAY:1975-11-30\r\n"
     "X-EVOLUTION-ANNIVERSARY:2001-06-09\r\nREV:2024-01-01T10:00:00Z\r\n",
     "John Doe | 11/30/1975 Birthday | 6/9/2001 Anniversary"},
    // KDE's address book: a date with a time of midnight, its own anniversary property.
    {"KDE",
     "VERSION:3.0\r\nFN:Erika Mustermann\r\nN:Mustermann;Erika;;;\r\nBDAY:1964-08-12T00:00:00\r\n"
     "X-KADDRESSBOOK-X-Anniversary:1990-05-05\r\nCLASS:PUBLIC\r\n",
     "Erika Mustermann | 8/12/1964 Birthday | 5/5/1990 Anniversary"},
    {"KDE 4.0", "VERSION:4.0\r\nFN:Erika Mustermann\r\nBDAY:19640812T000000\r\nANNIVERSARY:19900505\r\n",
     "Erika Mustermann | 8/12/1964 Birthday | 5/5/1990 Anniversary"},
    // Apple: the omitted year, and its dates named by the label of their group.
    {"Apple, year omitted",
     "VERSION:3.0\r\nN:Appleseed;Johnny;;;\r\nFN:Johnny Appleseed\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-09-26\r\n",
     "Johnny Appleseed | 9/26/0 Birthday"},
    {"Apple, year omitted, VALUE=date",
     "VERSION:3.0\r\nFN:Johnny Appleseed\r\nBDAY;X-APPLE-OMIT-YEAR=1604;VALUE=date:1604-09-26\r\n",
     "Johnny Appleseed | 9/26/0 Birthday"},
    {"Apple, year given", "VERSION:3.0\r\nFN:Johnny Appleseed\r\nBDAY;VALUE=date:1774-09-26\r\n",
     "Johnny Appleseed | 9/26/1774 Birthday"},
    {"Apple, another year than the omitted one", "VERSION:3.0\r\nFN:J\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1900-09-26\r\n",
     "J | 9/26/1900 Birthday"},
    {"Apple, 29 February without a year", "VERSION:3.0\r\nFN:J\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-02-29\r\n",
     "J | 2/28/0 Birthday", "taken as 28 February"},
    {"Apple, anniversary label",
     "VERSION:3.0\r\nFN:Johnny Appleseed\r\nitem1.X-ABDATE;type=pref:2001-09-02\r\n"
     "item1.X-ABLabel:_$!<Anniversary>!$_\r\n",
     "Johnny Appleseed | 9/2/2001 Anniversary"},
    {"Apple, other label", "VERSION:3.0\r\nFN:J\r\nitem2.X-ABDATE:2015-05-03\r\nitem2.X-ABLabel:_$!<Other>!$_\r\n",
     "J | 5/3/2015 Other"},
    {"Apple, own label before its date",
     "VERSION:3.0\r\nFN:J\r\nITEM3.X-ABLABEL:Graduation \"BSc\" at the University\r\nitem3.X-ABDATE:2012-07-01\r\n",
     "J | 7/1/2012 Graduation 'BSc' at the U", "the label \"Graduation 'BSc' at the University\" is longer than 25"},
    {"Apple, label of another group", "VERSION:3.0\r\nFN:J\r\nitem1.X-ABDATE:2012-07-01\r\nitem2.X-ABLabel:Party\r\n",
     "J | 7/1/2012 Other"},
    {"Apple, label outside Windows-1252",
     "VERSION:3.0\r\nFN:J\r\nitem1.X-ABDATE:2012-07-01\r\nitem1.X-ABLabel:\xce\xb3\xce\xac\xce\xbc\xce\xbf\xcf\x82\r\n"
     "BDAY:2000-01-01\r\n",
     "J | 7/1/2012 gámos | 1/1/2000 Birthday", "the label \"γάμος\" is written \"gámos\""},
    {"Apple, label outside Windows-1252 only after the 25th character",
     "VERSION:3.0\r\nFN:J\r\nitem1.X-ABDATE:2012-07-01\r\nitem1.X-ABLabel:Graduation at the University "
     "\xce\xb3\r\nBDAY:2000-01-01\r\n",
     "J | 7/1/2012 Graduation at the Univers | 1/1/2000 Birthday", "is written \"Graduation at the University g\""},
    {"Apple, label of emoji alone",
     "VERSION:3.0\r\nFN:J\r\nitem1.X-ABDATE:2012-07-01\r\nitem1.X-ABLabel:\xf0\x9f\x8e\x82\r\n", "J | 7/1/2012 Other",
     "the label \"🎂\" has no letter the data file can hold, so the date is named \"Other\"."},
    // An old version 2.1 export: quoted-printable in a Windows code page, the bare parameter words of 2.1, and
    // Windows-1252 bytes with no character set named.
    {"2.1, Windows-1252",
     "VERSION:2.1\r\nN;CHARSET=Windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
     "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:J=FCrgen M=FC=\r\nller\r\nBDAY:19700315\r\n"
     "X-MS-ANNIVERSARY:19951021\r\n",
     "Jürgen Müller | 3/15/1970 Birthday | 10/21/1995 Anniversary"},
    {"2.1, bare words", "VERSION:2.1\r\nFN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Ren=E9e Dupont\r\nBDAY:19700315\r\n",
     "Renée Dupont | 3/15/1970 Birthday"},
    {"2.1, no character set",
     "VERSION:2.1\r\nFN:Ren\xe9"
     "e \x93"
     "Dupont\x94\r\nBDAY:19700315\r\n",
     "Renée “Dupont” | 3/15/1970 Birthday"},
    {"2.1, a head folded before its encoding, then soft line breaks",
     "VERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=\r\n QUOTED-PRINTABLE:Zo=C3=AB Lo=\r\nng\r\nBDAY:19700315\r\n",
     "Zoë Long | 3/15/1970 Birthday"},
    {"2.1, a character set the system converts",
     "VERSION:2.1\r\nFN;CHARSET=ISO-8859-2;ENCODING=QUOTED-PRINTABLE:=A3ukasz\r\nBDAY:19700315\r\n",
     "Lukasz | 3/15/1970 Birthday", "the name \"Łukasz\" is written \"Lukasz\""},
};
// Runs the same test over the exporters' lines, so a change to the reader or the rules must
// satisfy both tables.
INSTANTIATE_TEST_SUITE_P(Exporters, VCardLines, ::testing::ValuesIn(Exporters));

TEST(VCardFile, ReadsEveryCardWhateverItsLineEndsAndByteOrderMark)
{
    // The second card has no date and must still be read: the reader hands on cards whatever they
    // hold, and leaves to CardRules what gives a record.
    const QByteArray cards = "BEGIN:VCARD\nFN:A\nBDAY:1990-01-01\nEND:VCARD\n"
                             "BEGIN:VCARD\nFN:B\nEND:VCARD\n";
    // And each line its own: a line end looked for is not taken from a line before.
    const QByteArray mixed = "BEGIN:VCARD\rFN:A\r\nBDAY:1990-01-01\nEND:VCARD\r\r\n"
                             "BEGIN:VCARD\nFN:B\rEND:VCARD";
    // Some Windows address books export UTF-16 or UTF-32, which the byte order mark tells.
    const QString text = QString::fromLatin1(cards);
    // The same two cards are encoded four more times, in UTF-16 and UTF-32 of each byte order.
    QByteArrayList wide;
    for (const auto encoding :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
        // WriteBom puts the byte order mark first, and that mark is the only thing the reader has
        // to tell these encodings from 8-bit text.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        wide.append(encoder.encode(text));
    }
    // Nine files in all: LF, a UTF-8 mark, CR LF, CR alone, the mixed line ends, and the four wide
    // encodings. Each must give the same two cards.
    for (const QByteArray &file :
         QByteArrayList {cards, "\xEF\xBB\xBF" + cards, QByteArray(cards).replace("\n", "\r\n"),
                         QByteArray(cards).replace("\n", "\r"), mixed}
             + wide) {
        const QList<VCard> read = VCardReader::read(file);
        ASSERT_EQ(read.size(), 2) << file.toStdString();
        // Cards are numbered from 1 in the order they are read from the file.
        EXPECT_EQ(read[0].number, 1);
        EXPECT_EQ(read[1].number, 2);
        EXPECT_EQ(read[0].first(QStringLiteral("FN"))->value, QStringLiteral("A"));
        EXPECT_EQ(read[1].first(QStringLiteral("FN"))->value, QStringLiteral("B"));
        EXPECT_EQ(read[0].first(QStringLiteral("BDAY"))->value, QStringLiteral("1990-01-01"));
    }
}

TEST(VCardFile, PassesOverWhatIsNoCardOfItsOwn)
{
    // A line before any card, an AGENT followed by a card nested in the one being read, a line
    // without a colon, text between the cards, and a card in lower case that the file ends inside.
    const QList<VCard> read
        = VCardReader::read("FN:Outside\r\n"
                            "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Boss\r\n"
                            "AGENT:\r\nBEGIN:VCARD\r\nFN:Assistant\r\nBDAY:1999-09-09\r\nEND:VCARD\r\n"
                            "BDAY:1960-06-06\r\nno property here\r\nEND:VCARD\r\n"
                            "between the cards\r\n"
                            "begin:vcard\r\nFN:Cut short\r\nBDAY:1970-07-07\r\n");
    // Two cards, Boss and "Cut short": the nested card gives no card of its own, and the text
    // outside the cards gives nothing.
    ASSERT_EQ(read.size(), 2);
    QStringList names;
    for (const VCardProperty &property : read[0].properties)
        names.append(property.name + QLatin1Char('=') + property.value);
    // Boss keeps its own BDAY after the nested END, and its properties hold nothing of the
    // Assistant or of the line without a colon, so the nested card's END does not end Boss.
    EXPECT_EQ(names, (QStringList {"VERSION=2.1", "FN=Boss", "AGENT=", "BDAY=1960-06-06"}));
    // A card that the end of the file cuts short is kept with what it has read so far, and
    // "begin:vcard" in lower case opens it.
    EXPECT_EQ(read[1].first(QStringLiteral("FN"))->value, QStringLiteral("Cut short"));
    EXPECT_EQ(read[1].first(QStringLiteral("BDAY"))->value, QStringLiteral("1970-07-07"));
}

// A card that lost its END (a file cut and joined by hand) ends where the next begins, and files joined one after
// the other keep every card, their byte order marks too.
TEST(VCardFile, ACardWithoutItsEndHidesNoCardAfterIt)
{
    // The first card has no END and ends where the second begins. A UTF-8 byte order mark between
    // the joined files comes before the third card.
    const QList<VCard> read = VCardReader::read("BEGIN:VCARD\r\nFN:No end\r\nBDAY:1980-01-02\r\n"
                                                "BEGIN:VCARD\r\nFN:Next\r\nBDAY:1981-03-04\r\nEND:VCARD\r\n"
                                                "\xEF\xBB\xBF"
                                                "BEGIN:VCARD\r\nFN:Joined\r\nEND:VCARD\r\n");
    QStringList names;
    for (const VCard &card : read)
        names.append(card.first(QStringLiteral("FN"))->value);
    // The names are compared before the size is asserted, so that a failure shows which card went
    // missing.
    EXPECT_EQ(names, (QStringList {"No end", "Next", "Joined"}));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].first(QStringLiteral("BDAY"))->value, QStringLiteral("1980-01-02"));
    // The card without its END still counts as card 1, so the next one is card 2.
    EXPECT_EQ(read[1].number, 2);
}

TEST(VCardFile, QuotedParameterValuesMayHoldColonsAndSemicolons)
{
    // The quoted X-NOTE holds a colon and a semicolon, so the value may begin only at the first
    // colon outside quotes; otherwise BDAY's value would be read as "b;c\"...".
    const QList<VCard> read = VCardReader::read("BEGIN:VCARD\r\nitem1.BDAY;X-NOTE=\"a:b;c\";TYPE=x,y:1990-01-02\r\n"
                                                "END:VCARD\r\n");
    ASSERT_EQ(read.size(), 1);
    const VCardProperty &bday = read[0].properties.front();
    EXPECT_EQ(bday.group, QStringLiteral("item1"));
    EXPECT_EQ(bday.name, QStringLiteral("BDAY"));
    EXPECT_EQ(bday.value, QStringLiteral("1990-01-02"));
    // parameter() gives the value without its quotes.
    EXPECT_EQ(bday.parameter(QStringLiteral("X-NOTE")), QStringLiteral("a:b;c"));
    // TYPE=x,y gives one entry for each value between commas, so the pair ("TYPE", "y") is found
    // once.
    EXPECT_EQ(bday.parameters.count({QStringLiteral("TYPE"), QStringLiteral("y")}), 1);
}

// Each card handed on holds its own properties only, whatever the card before held in the same places: a group,
// parameters, a longer value, more properties.
TEST(VCardFile, EachCardHandedOnHoldsOnlyItsOwnProperties)
{
    // The cards grow smaller one after the other: the first has a group, parameters, a long value
    // and three properties, the next no group and fewer, and the last a single N. Anything left
    // over from an earlier card would show in a later one.
    const QByteArray file = "BEGIN:VCARD\r\nitem1.FN;CHARSET=UTF-8;TYPE=a:Anne-Marie Longname\r\n"
                            "BDAY;VALUE=date:1990-01-02\r\nNOTE:x\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nFN:Bo\r\nBDAY:--0304\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nN:Cy;;;;\r\nEND:VCARD\r\n";
    // Each property is written as its card number, group, name, parameters and value, in the order
    // the reader hands them on.
    const QStringList all {"1 item1.FN;CHARSET=UTF-8;TYPE=a: Anne-Marie Longname",
                           "1 BDAY;VALUE=date: 1990-01-02",
                           "1 NOTE: x",
                           "2 FN: Bo",
                           "2 BDAY: --0304",
                           "3 N: Cy;;;;"};
    // Runs twice: an empty list of wanted names hands on every property, while the list FN, N and
    // BDAY leaves out NOTE, which is then taken out of the expected lines.
    for (const QList<QByteArray> &wanted : {QList<QByteArray> {}, QList<QByteArray> {"FN", "N", "BDAY"}}) {
        QStringList seen;
        // The callback is called once for each card, with that card only, rather than all the
        // cards being gathered into a list.
        VCardReader::read(file, wanted, [&](const VCard &card) {
            for (const VCardProperty &property : card.properties) {
                QString text = QString::number(card.number) + QLatin1Char(' ');
                if (!property.group.isEmpty())
                    text += property.group + QLatin1Char('.');
                text += property.name;
                for (const auto &[name, value] : property.parameters)
                    text += QLatin1Char(';') + name + QLatin1Char('=') + value;
                seen.append(text + QStringLiteral(": ") + property.value);
            }
        });
        QStringList expected = all;
        if (!wanted.isEmpty())
            expected.removeAll(QStringLiteral("1 NOTE: x"));
        EXPECT_EQ(seen, expected);
    }
}

TEST(QuotedPrintable, DecodesBytesAndSoftBreaksAndKeepsWhatIsNoCode)
{
    // The soft breaks "=\r\n" and "=\n" are taken out, while the blank after one is kept as part
    // of the text. Lower-case "=fc" is decoded as 0xFC, and "=3D" gives a plain "=".
    EXPECT_EQ(VCardReader::decodeQuotedPrintable("J=C3=BCrgen=\r\n M=fc=3D=\nx"), QByteArray("J\xc3\xbcrgen M\xfc=x"));
    // "=%", "=G1" and a final "=" with nothing after it are no codes, and they are kept byte for
    // byte instead of being dropped.
    EXPECT_EQ(VCardReader::decodeQuotedPrintable("50=% =G1 end="), QByteArray("50=% =G1 end="));
}

// Long values and cards of many dates are read in time in proportion to them: a value of quoted-printable lines
// joined at their soft breaks, a value folded over many lines, and Apple's dates, each named by the label of its
// group.
TEST(VCardFile, LongValuesAndManyLabelledDatesAreReadWhole)
{
    // The value reaches 400000 characters. Work that copied the whole value on every line would
    // copy about 200000 × 200000 = 4·10^10 characters here.
    const int lines = 200000;
    QByteArray softBreaks = "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    QByteArray folded = "BEGIN:VCARD\r\nNOTE:";
    // A line with no colon is no property, however long it goes on.
    QByteArray headless = "BEGIN:VCARD\r\nNOTE=";
    for (int k = 0; k < lines; ++k) {
        // Each line decodes to "AB" and ends in a soft break, so the lines join into a single
        // value.
        softBreaks += "=41=42=\r\n";
        // Each folded line drops its leading blank, leaving "AB" for the value.
        folded += "\r\n AB";
        // "NOTE=" has no colon, and neither has any of its folded lines, so the whole long line is
        // no property and must be passed over in one go.
        headless += "\r\n AB=";
    }
    softBreaks += "\r\nEND:VCARD\r\n";
    folded += "\r\nEND:VCARD\r\n";
    headless += "\r\nNOTE:AB\r\nEND:VCARD\r\n";
    for (const QByteArray &file : {softBreaks, folded}) {
        const QList<VCard> read = VCardReader::read(file);
        ASSERT_EQ(read.size(), 1);
        const VCardProperty *note = read[0].first(QStringLiteral("NOTE"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->value, QString(QStringLiteral("AB")).repeated(lines));
    }
    const QList<VCard> read = VCardReader::read(headless);
    ASSERT_EQ(read.size(), 1);
    // The only property is the NOTE:AB after the long line: nothing of the headless line was kept.
    ASSERT_EQ(read[0].properties.size(), 1);
    EXPECT_EQ(read[0].properties[0].value, QStringLiteral("AB"));

    // 100000 dates, each named by the X-ABLabel of its own group, with the label coming after its
    // date.
    const int dates = 100000;
    QByteArray labelled = "BEGIN:VCARD\r\nFN:Many\r\n";
    for (int k = 0; k < dates; ++k) {
        // The day is k % 9 + 1, always one digit after "2000-01-0". For k = 13 the date is
        // 2000-01-05.
        labelled += "item" + QByteArray::number(k) + ".X-ABDATE:2000-01-0" + QByteArray::number(k % 9 + 1) + "\r\n";
        labelled += "item" + QByteArray::number(k) + ".X-ABLabel:Day " + QByteArray::number(k) + "\r\n";
    }
    labelled += "END:VCARD\r\n";
    const QList<VCard> cards = VCardReader::read(labelled);
    ASSERT_EQ(cards.size(), 1);
    const CardRules::Contact contact = CardRules::contactOf(cards[0]);
    ASSERT_EQ(contact.dates.size(), dates);
    // The first date takes the label of its own group, "Day 0", and the dates keep the order of
    // the card.
    EXPECT_EQ(contact.dates.front().event, QByteArray("Day 0"));
    EXPECT_EQ(contact.dates.back().event, "Day " + QByteArray::number(dates - 1));
    // For the last date, k = 99999 and 99999 % 9 = 0, so its day is 1.
    EXPECT_EQ(contact.dates.back().day, (dates - 1) % 9 + 1);
}

} // namespace
