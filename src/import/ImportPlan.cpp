#include "import/ImportPlan.h"

#include "import/CardRules.h"
#include "store/Counted.h"
#include "store/TerminalOutput.h"

// What makes two records the same: the name and event without the blanks that pad them in the file, and the whole
// month and day, as a foreign file may hold any number there (month 258 is no February).
ImportPlan::Key ImportPlan::keyOf(const ReminderRecord &record)
{
    return {record.nameBytes().trimmed().toByteArray(), record.Month, record.Day,
            record.eventBytes().trimmed().toByteArray()};
}

size_t ImportPlan::KeyHash::operator()(const Key &key) const
{
    return qHashMulti(0, key.name, key.month, key.day, key.event);
}

ImportPlan::ImportPlan(const RecordArray &existing, int count, bool oneWeek)
    : m_oneWeek(oneWeek)
{
    for (int k = 1; k <= count; ++k)
        m_keys.insert(keyOf(existing(k)));
}

void ImportPlan::addInput(const QString &source, QByteArrayView bytes)
{
    // A card at a time, so that an input takes the memory of its bytes and of one card.
    bool found = false;
    VCardReader::read(bytes, CardRules::propertyNames(), [&](const VCard &card) {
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
    const CardRules::Contact contact = CardRules::contactOf(card);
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
    if (m_keepRows && contact.skipped > 0) {
        Row row;
        row.state = Row::State::Skipped;
        row.name = contact.name.isEmpty() ? QStringLiteral("(card %1, no name)").arg(card.number) : contact.name;
        row.skippedDates = contact.skipped;
        row.notes = contact.notes;
        m_rows.push_back(std::move(row));
    }
    for (const CardRules::Date &date : contact.dates) {
        ReminderRecord record;
        record.setNameBytes(contact.storedName);
        record.Month = qint16(date.month);
        record.Day = qint16(date.day);
        record.Year = qint16(date.year);
        record.setEventBytes(date.event);
        record.EveryYear = ReminderRecord::True;
        record.TwoWeeks = !m_oneWeek;
        // A record the file or an earlier card gives already is listed, not added.
        Key key = keyOf(record);
        const bool known = m_keys.count(key) != 0;
        if (m_keepRows) {
            m_rows.push_back({known ? Row::State::AlreadyThere : Row::State::ToAdd, record, record.nameText().trimmed(),
                              0, contact.transliterated, contact.notes});
        }
        if (known) {
            m_known.push_back(record);
            continue;
        }
        m_keys.insert(std::move(key));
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
