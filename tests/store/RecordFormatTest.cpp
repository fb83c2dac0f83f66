/*
 * Pins the record line format and the fixed-width name and event fields of ReminderRecord. Records
 * are written through toLine and appendLine and read back through recordsIn, which parses with
 * RecordStore::countIn. Each line holds the quoted name padded to 30 bytes, then month, day and
 * year, then the quoted event padded to 25 bytes, then the every-year value, #TRUE# or #FALSE#,
 * and CRLF. The text setters are checked against the Windows-1252 code page, refusing what it
 * cannot hold.
 */
#include "support/StoreTestSupport.h"

#include "store/Windows1252.h"

// The line format is read by the reminder program: these bytes are an interface.
TEST(RecordFormat, ExampleLinesAreProducedByteForByte)
{
    const QByteArray ada = makeRecord("Ada Brown", 3, 14, 1950, "Birthday", -1, true).toLine();
    EXPECT_EQ(ada,
              QByteArray("\"Ada Brown                     \",3,14,1950,\"Birthday                 \",-1,#TRUE#\r\n"));
    // 82 = 32 for the quoted name, 11 for ",3,14,1950,", 27 for the quoted event, 4 for ",-1,", 6
    // for #TRUE# and 2 for CRLF.
    EXPECT_EQ(ada.size(), 82);

    const QByteArray fair = makeRecord("Town fair", 9, 2, 0, "Bake sale", 0, false).toLine();
    EXPECT_EQ(fair, QByteArray("\"Town fair                     \",9,2,0,\"Bake sale                \",0,#FALSE#\r\n"));
    // The fair's line is 4 bytes shorter: its numbers take 5 fewer bytes and #FALSE# one more.
    EXPECT_EQ(fair.size(), 78);
}

TEST(RecordFormat, ExampleLinesReadBackExactly)
{
    const QByteArray file = "\"Ada Brown                     \",3,14,1950,\"Birthday                 \",-1,#TRUE#\r\n"
                            "\"Town fair                     \",9,2,0,\"Bake sale                \",0,#FALSE#\r\n";
    const auto records = recordsIn(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], makeRecord("Ada Brown", 3, 14, 1950, "Birthday", -1, true));
    EXPECT_EQ(records[1], makeRecord("Town fair", 9, 2, 0, "Bake sale", 0, false));
}

TEST(RecordFormat, FixedLengthAssignmentPadsAndCuts)
{
    ReminderRecord record;
    record.setNameBytes("123456789012345678901234567890");
    EXPECT_EQ(record.nameBytes(), QByteArrayView("123456789012345678901234567890"));
    // Longer input keeps only its first 30 bytes; shorter input is padded with spaces up to 30,
    // and the event does the same at 25.
    record.setNameBytes("1234567890123456789012345678901234");
    EXPECT_EQ(record.nameBytes(), QByteArrayView("123456789012345678901234567890"));
    record.setEventBytes("Party, with cake and more words");
    EXPECT_EQ(record.eventBytes(), QByteArrayView("Party, with cake and more"));
    record.setNameBytes("Al");
    EXPECT_EQ(record.nameBytes(), QByteArrayView("Al                            "));
}

TEST(RecordFormat, NegativeNumbersAndOtherEveryYearValuesAreWrittenAsHeld)
{
    const QByteArray line = makeRecord("X", -3, 0, -32768, "E", 7, false).toLine();
    // -32768 is the lowest qint16, written with its sign like the other negative values.
    EXPECT_TRUE(line.contains("\",-3,0,-32768,\"")) << line.constData();
    EXPECT_TRUE(line.endsWith("\",7,#FALSE#\r\n")) << line.constData();
    EXPECT_EQ(recordsIn(line).at(0), makeRecord("X", -3, 0, -32768, "E", 7, false));
}

TEST(RecordFormat, CommaInsideNameReadsBackWhole)
{
    const auto record = makeRecord("Brown, Ada", 1, 2, 0, "Tea, cake", -1, true);
    // The comma inside the quotes must not end the field when the line is read.
    EXPECT_EQ(recordsIn(record.toLine()).at(0), record);
}

TEST(RecordFormat, EveryByteOutsideQuotesAndLineEndsSurvivesARoundTrip)
{
    // All 256 byte values but the quote, in names and events, through the file and through the text boxes.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) {
        if (b != '"')
            bytes.append(char(b));
    }
    std::vector<ReminderRecord> records;
    QByteArray file;
    // Steps of 30 give 9 records over the 255 bytes; each name takes 30 bytes from its offset and
    // each event the first 25 of them, the last name holding only 15 and padded.
    for (qsizetype at = 0; at < bytes.size(); at += 30) {
        ReminderRecord record = makeRecord("", 1, 1);
        record.setNameBytes(bytes.mid(at, 30));
        record.setEventBytes(bytes.mid(at, 25));
        records.push_back(record);
        record.appendLine(file);
    }
    EXPECT_EQ(recordsIn(file), records);

    for (const auto &record : records) {
        ReminderRecord copy;
        // nameText decodes the bytes to text and setNameText encodes it back; both must hold for
        // every byte value.
        ASSERT_TRUE(copy.setNameText(record.nameText()));
        ASSERT_TRUE(copy.setEventText(record.eventText()));
        EXPECT_EQ(copy.nameBytes(), record.nameBytes());
        EXPECT_EQ(copy.eventBytes(), record.eventBytes());
    }
}

TEST(RecordFormat, TextOutsideTheCodePageIsRefused)
{
    ReminderRecord record = makeRecord("Kept", 1, 1);
    EXPECT_FALSE(record.setNameText(QStringLiteral("Zoë \u4e00")));
    EXPECT_FALSE(record.setEventText(QString::fromUtf8("\xF0\x9F\x8E\x88")));
    // A refused assignment leaves the field as it was.
    EXPECT_EQ(record.nameText().trimmed(), QStringLiteral("Kept"));
    EXPECT_TRUE(record.setNameText(QStringLiteral("Zoë café €")));
    // In Windows-1252, ë is 0xEB, é is 0xE9 and € is 0x80.
    EXPECT_EQ(record.nameBytes().first(10), QByteArrayView("Zo\xeb caf\xe9 \x80"));
    EXPECT_TRUE(Windows1252::canEncode(QChar(0x20ac)));
    EXPECT_FALSE(Windows1252::canEncode(QChar(0x4e00)));
}
