#include "import/ImportPlan.h"

#include "import/VCardContact.h"
#include "store/TerminalOutput.h"

#include <bit>
#include <cstring>

namespace {

QString counted(int n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

// What makes two records the same for the duplicate check: the whole month and day, as a foreign file may hold
// any number there (month 258 is no February).
struct Key
{
    QByteArrayView name;
    qint16 month;
    qint16 day;
    QByteArrayView event;

    bool operator==(const Key &other) const
    {
        return month == other.month && day == other.day && name == other.name && event == other.event;
    }
};

// QByteArrayView::trimmed, inline: it runs for every record of the file, whose fields are padded with blanks,
// which are passed over eight at a time; the last word's blanks are counted in one step.
[[gnu::always_inline]] inline QByteArrayView trimmedView(QByteArrayView bytes)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype from = 0, to = bytes.size();
    constexpr quint64 blanks = 0x2020202020202020ull;
    while (to >= 8) {
        quint64 word;
        std::memcpy(&word, bytes.data() + to - 8, 8);
        if (word != blanks) {
            // The bytes that differ from a blank, the last of them highest (the host's order is little-endian).
            if constexpr (std::endian::native == std::endian::little)
                to -= std::countl_zero(word ^ blanks) / 8;
            break;
        }
        to -= 8;
    }
    while (from < to && space(bytes[from]))
        ++from;
    while (to > from && space(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from);
}

Key keyOf(const ReminderRecord &record)
{
    return {trimmedView(record.nameBytes()), record.Month, record.Day, trimmedView(record.eventBytes())};
}

// Eight bytes a step: the texts are short, and a hash that needs no set-up is cheapest for them.
quint64 mixed(quint64 h, QByteArrayView bytes)
{
    constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    h = (h ^ quint64(left)) * multiplier;
    for (; left >= 8; left -= 8, p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    // The last bytes a byte at a time: a copy of a length known only here would be a call.
    quint64 word = 0;
    for (int i = 0; i < left; ++i)
        word |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ word) * multiplier;
    return h ^ (h >> 32);
}

// Of every part of the key: a card may give any number of dates of one name and day (Apple's labelled dates), and
// records the hash cannot tell apart would be compared with each other, in time in the square of their number.
quint32 hashOf(const ReminderRecord &record)
{
    const quint64 h
        = mixed(mixed(quint64(quint16(record.Month)) << 16 | quint16(record.Day), trimmedView(record.nameBytes())),
                trimmedView(record.eventBytes()));
    return quint32(h ^ (h >> 32));
}

} // namespace

ImportPlan::ImportPlan(const RecordArray &existing, int count, bool oneWeek)
    : m_existing(existing)
    , m_count(count)
    , m_oneWeek(oneWeek)
{
    std::size_t size = 64;
    while (size < 2 * std::size_t(std::max(count, 0)) + 64)
        size *= 2;
    m_slots.resize(size);
    // The file's records are hashed in order first, and each one's place in the table fetched a few records ahead:
    // the places are scattered over a table larger than the caches, and waiting for each in turn was most of the
    // time of the check.
    std::vector<quint32> hashes(std::size_t(std::max(count, 0)));
    for (int k = 0; k < count; ++k)
        hashes[std::size_t(k)] = hashOf(recordAt(k));
    constexpr int Ahead = 16;
    for (int k = 0; k < count; ++k) {
        if (k + Ahead < count)
            __builtin_prefetch(&m_slots[hashes[std::size_t(k + Ahead)] & (m_slots.size() - 1)]);
        knownOrAdded(recordAt(k), k, hashes[std::size_t(k)]);
    }
}

const ReminderRecord &ImportPlan::recordAt(int index) const
{
    return index < m_count ? m_existing.begin()[index] : m_records[std::size_t(index - m_count)];
}

void ImportPlan::grow()
{
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot &slot : old) {
        if (slot.index < 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].index >= 0)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

bool ImportPlan::knownOrAdded(const ReminderRecord &record, int index, quint32 hash)
{
    if (2 * std::size_t(m_used + 1) > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = hash & mask;
    for (; m_slots[at].index >= 0; at = (at + 1) & mask) {
        if (m_slots[at].hash == hash && keyOf(recordAt(m_slots[at].index)) == keyOf(record))
            return true;
    }
    m_slots[at] = {hash, index};
    ++m_used;
    return false;
}

void ImportPlan::addInput(const QString &source, QByteArrayView bytes)
{
    // A card at a time, so that an input takes the memory of its bytes and of one card.
    bool found = false;
    VCardReader::read(bytes, VCardContact::propertyNames(), [&](const VCard &card) {
        found = true;
        addCard(source, card);
    });
    if (!found)
        addNote(QStringLiteral("%1: no vCard found").arg(source));
}

void ImportPlan::addCards(const QString &source, const QList<VCard> &cards)
{
    if (cards.isEmpty())
        addNote(QStringLiteral("%1: no vCard found").arg(source));
    for (const VCard &card : cards)
        addCard(source, card);
}

void ImportPlan::addNote(const QString &note)
{
    if (m_notes.size() == MostNotes) {
        ++m_unsaidNotes;
        return;
    }
    // A note is printed on a line of its own, whatever bytes of the file it quotes.
    m_notes.append(TerminalOutput::visible(note));
}

void ImportPlan::addCard(const QString &source, const VCard &card)
{
    const VCardContact contact = VCardContact::read(card);
    if (!contact.hasDates)
        return;
    if (!contact.notes.isEmpty()) {
        // Filled in one step: a "%2" in a file's name stays as it is.
        const QString where = contact.name.isEmpty()
            ? QStringLiteral("%1, card %2").arg(source, QString::number(card.number))
            : QStringLiteral("%1, card %2 (%3)").arg(source, QString::number(card.number), contact.shownName());
        for (const QString &note : contact.notes)
            addNote(QStringLiteral("%1: %2").arg(where, note));
    }
    m_skipped += contact.skipped;
    for (const VCardContact::Date &date : contact.dates) {
        ReminderRecord record;
        record.setNameBytes(contact.storedName);
        record.Month = qint16(date.month);
        record.Day = qint16(date.day);
        record.Year = qint16(date.year);
        record.setEventBytes(date.event);
        record.EveryYear = ReminderRecord::True;
        record.TwoWeeks = !m_oneWeek;
        if (knownOrAdded(record, m_count + int(m_records.size()), hashOf(record))) {
            m_known.push_back(record);
            continue;
        }
        m_records.push_back(record);
    }
}

namespace {

const char *const Months[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

} // namespace

QString ImportPlan::line(const ReminderRecord &record)
{
    QString text = record.nameText().trimmed();
    text += QLatin1String(" - ");
    text += record.eventText().trimmed();
    text += QLatin1String(" - ");
    text += QString::number(record.Day);
    text += QLatin1Char(' ');
    text += QLatin1String(Months[record.Month - 1]);
    if (record.Year != 0) {
        text += QLatin1Char(' ');
        text += QString::number(record.Year);
    }
    return text;
}

QString ImportPlan::text() const
{
    QStringList lines;
    lines.reserve(qsizetype(m_records.size() + m_known.size()) + m_notes.size() + 2);
    for (const ReminderRecord &record : m_records)
        lines.append(line(record));
    // What is not added, and why, comes after what is.
    for (const ReminderRecord &record : m_known)
        lines.append(QStringLiteral("already there: ") + line(record));
    lines.append(m_notes);
    if (m_unsaidNotes > 0)
        lines.append(QStringLiteral("%1 more notes are not shown.").arg(m_unsaidNotes));
    lines.append(QStringLiteral("%1 to add, %2 already there, %3 skipped")
                     .arg(counted(int(m_records.size()), QStringLiteral("record"), QStringLiteral("records")))
                     .arg(m_known.size())
                     .arg(m_skipped));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
