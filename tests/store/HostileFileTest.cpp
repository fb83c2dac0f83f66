#include "StoreTestSupport.h"

#include "store/DataFileProtocols.h"

#include <algorithm>

namespace {

using Outcome = DataFileProtocols::Outcome;

const QByteArray Ada = makeRecord("Ada", 3, 14, 1950).toLine();
const QByteArray Bob = makeRecord("Bob", 5, 5).toLine();

QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 7919 + 13) & 0xff));
    return bytes;
}

struct Hostile
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const Hostile &hostile, std::ostream *out)
{
    *out << hostile.name;
}

class HostileFiles
    : public StoreFolder
    , public ::testing::WithParamInterface<Hostile>
{
};

// Whatever the file holds, reading it never crashes, and a change either keeps every record it could read or
// writes nothing and says why.
TEST_P(HostileFiles, AreReadSafelyAndNeverLoseARecordOnChange)
{
    const QByteArray &bytes = GetParam().bytes;
    writeGuardedData(bytes);

    qint16 count = 0;
    const auto status = store.CountRecords(count);
    store.RecordTable.resize(count);
    store.LoadRecords();
    const std::vector<ReminderRecord> before(store.RecordTable.begin(), store.RecordTable.end());

    DataFileProtocols protocols(store);
    const auto added = makeRecord("Added", 6, 1);
    const Outcome outcome = protocols.runAddTransaction([&] { store.ScratchRecord = added; });

    switch (outcome.kind) {
    case Outcome::Done: {
        EXPECT_EQ(status, RecordStore::CountStatus::Complete);
        auto after = recordsIn(readBytes(data()));
        ASSERT_EQ(after.size(), before.size() + 1);
        for (const auto &record : before) {
            const auto found = std::find(after.begin(), after.end(), record);
            ASSERT_NE(found, after.end()) << "lost a record";
            after.erase(found);
        }
        EXPECT_EQ(after.front(), added);
        break;
    }
    case Outcome::Failed:
        EXPECT_FALSE(outcome.message.isEmpty());
        EXPECT_EQ(readBytes(data()), bytes);
        EXPECT_TRUE(isReadOnly(data()));
        break;
    case Outcome::Damaged:
        EXPECT_EQ(status, RecordStore::CountStatus::Damaged);
        EXPECT_EQ(readBytes(data()), bytes);
        break;
    case Outcome::NoEntries:
    case Outcome::ChangedElsewhere:
        ADD_FAILURE() << "an add picks no record and always finds entries";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostileFiles,
    ::testing::Values(
        Hostile {"binary", binaryBytes()}, Hostile {"binary_after_records", Ada + binaryBytes()},
        Hostile {"megabyte_line", Ada + QByteArray(1 << 20, 'x') + "\r\n" + Bob},
        Hostile {"megabyte_quoted_name", "\"" + QByteArray(1 << 20, 'n') + "\",1,1,0,\"e\",-1,#TRUE#\r\n"},
        Hostile {"cr_only", QByteArray(Ada).replace("\r\n", "\r") + QByteArray(Bob).replace("\r\n", "\r")},
        Hostile {"lf_only", QByteArray(Ada).replace("\r\n", "\n") + QByteArray(Bob).replace("\r\n", "\n")},
        Hostile {"number_out_of_range", Ada + QByteArray(Bob).replace(",5,5,", ",5,99999,")},
        Hostile {"missing_closing_quote_last", Ada + "\"Bob,5,5,0,\"Party\",-1,#TRUE#\r\n"},
        Hostile {"missing_closing_quote_middle", "\"Ada,3,14,1950,\"Birthday\",-1,#TRUE#\r\n" + Bob},
        Hostile {"quote_inside_field", "\"Ada \"the\" Brown\",3,14,0,\"Birthday\",-1,#TRUE#\r\n" + Bob},
        Hostile {"empty_line_between_records", Ada + "\r\n\r\n" + Bob},
        Hostile {"nul_bytes", Ada + QByteArray(64, '\0') + Bob}),
    [](const ::testing::TestParamInfo<Hostile> &info) { return std::string(info.param.name); });

} // namespace
