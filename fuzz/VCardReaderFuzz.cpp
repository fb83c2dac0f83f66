// Outside bytes into the import's vCard reader, and through it the card rules and the plan. Whatever a file holds,
// nothing may crash, and:
// - every record the plan makes is one the data file can hold and reads back as it was written: a name and an event
//   without a double quote or a control character, within their widths, a date that exists in a year of 365 days,
//   a year of 0 or 1 to 9999, every year;
// - no two records share their trimmed name, month, day and event;
// - every date property of a card is accounted for once: added, already there, or skipped;
// - reading only the properties the rules look at gives those of a reading of all, and nothing else.
// Then the bytes, taken as a text, are written here as a card the way exporters write one (escaped and folded at
// any byte in version 3.0, escaped and quoted-printable with soft line breaks in version 2.1), and the reader must
// give that text back.
#include "import/CardRules.h"
#include "import/ImportPlan.h"
#include "import/VCardReader.h"
#include "store/DataFileReader.h"
#include "store/RecordArray.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The properties that hold a date the import reads, by their names.
bool isDateProperty(const QString &name)
{
    static const QStringList names {"BDAY",
                                    "ANNIVERSARY",
                                    "X-ANNIVERSARY",
                                    "X-EVOLUTION-ANNIVERSARY",
                                    "X-MS-ANNIVERSARY",
                                    "X-KADDRESSBOOK-X-ANNIVERSARY",
                                    "X-ABDATE"};
    return names.contains(name);
}

bool storableText(QByteArrayView text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The five bytes Windows-1252 leaves undefined decode to control characters.
        if (byte < 0x20 || byte == 0x7f || byte == '"' || byte == 0x81 || byte == 0x8d || byte == 0x8f || byte == 0x90
            || byte == 0x9d)
            return false;
    }
    return !text.trimmed().isEmpty();
}

void checkPlan(const QList<VCard> &cards)
{
    const RecordArray none;
    ImportPlan plan(none, 0, false);
    plan.addCards(QStringLiteral("fuzz.vcf"), cards);

    int dates = 0;
    for (const VCard &card : cards) {
        for (const VCardProperty &property : card.properties)
            dates += isDateProperty(property.name) ? 1 : 0;
    }
    check(int(plan.records().size()) + plan.alreadyThere() + plan.skipped() == dates);

    std::set<std::tuple<QByteArray, int, int, QByteArray>> keys;
    QByteArray lines;
    for (const ReminderRecord &record : plan.records()) {
        check(storableText(record.nameBytes()) && storableText(record.eventBytes()));
        check(QDate(2001, record.Month, record.Day).isValid());
        check(record.Year == 0 || (record.Year >= 1 && record.Year <= 9999));
        check(record.EveryYear == -1 && record.TwoWeeks);
        check(keys.emplace(record.nameBytes().trimmed().toByteArray(), record.Month, record.Day,
                           record.eventBytes().trimmed().toByteArray())
                  .second);
        record.appendLine(lines);
    }
    const DataFileReader::Reading back = DataFileReader::readRecords(lines);
    check(back.status == DataFileReader::CountStatus::Complete);
    check(back.records.count() == int(plan.records().size()));
    for (int k = 1; k <= back.records.count(); ++k)
        check(back.records(k) == plan.records()[std::size_t(k - 1)]);
}

// The text as a vCard value: the escapes the format has.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == ',' || c == ';')
            out.append('\\').append(c);
        else if (c == '\n')
            out.append("\\n");
        else
            out.append(c);
    }
    return out;
}

// Version 3.0: the line folded every `width` bytes, wherever that falls, a UTF-8 sequence included.
QByteArray foldedCard(const QByteArray &value, int width)
{
    const QByteArray line = "FN:" + value;
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    for (qsizetype at = 0; at < line.size(); at += width) {
        if (at > 0)
            card += "\r\n ";
        card += line.mid(at, width);
    }
    return card + "\r\nEND:VCARD\r\n";
}

// Version 2.1: every byte but letters and digits encoded, a soft line break after every `width` of them.
QByteArray quotedPrintableCard(const QByteArray &value, int width)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    int onLine = 0;
    for (const char c : value) {
        if (onLine++ == width) {
            card += "=\r\n";
            onLine = 1;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            card += c;
        else
            card += '=' + QByteArray(1, c).toHex().toUpper();
    }
    return card + "\r\nEND:VCARD\r\n";
}

void checkWrittenCards(const char *chars, std::size_t size)
{
    if (size == 0)
        return;
    const int width = static_cast<unsigned char>(chars[0]) % 16 + 1;
    // Any bytes as a text: what is no UTF-8 becomes the replacement character. A lone CR has no escape.
    QString text = QString::fromUtf8(chars + 1, qsizetype(size - 1));
    text.remove(QLatin1Char('\r'));
    const QByteArray value = escaped(text);
    for (const QByteArray &file : {foldedCard(value, width), quotedPrintableCard(value, width)}) {
        const QList<VCard> cards = VCardReader::read(file);
        check(cards.size() == 1);
        const VCardProperty *fn = cards.front().first(QStringLiteral("FN"));
        check(fn != nullptr && fn->text() == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *const chars = reinterpret_cast<const char *>(data);
    // Not a copy: the sanitizer sees a read past the fuzzer's own buffer.
    const QByteArrayView bytes(chars, qsizetype(size));
    // The program keeps only the properties the cards' rules look at: the same as all of them, less the rest.
    const QList<VCard> all = VCardReader::read(bytes);
    const QList<VCard> kept = VCardReader::read(bytes, CardRules::propertyNames());
    check(all.size() == kept.size());
    for (qsizetype c = 0; c < all.size(); ++c) {
        QList<VCardProperty> expected;
        for (const VCardProperty &property : all[c].properties) {
            if (CardRules::propertyNames().contains(property.name.toLatin1()))
                expected.append(property);
        }
        check(kept[c].number == all[c].number && kept[c].properties.size() == expected.size());
        for (qsizetype k = 0; k < expected.size(); ++k) {
            const VCardProperty &a = expected[k], &b = kept[c].properties[k];
            check(a.group == b.group && a.name == b.name && a.parameters == b.parameters && a.value == b.value);
        }
    }
    checkPlan(kept);
    checkWrittenCards(chars, size);
    return 0;
}
