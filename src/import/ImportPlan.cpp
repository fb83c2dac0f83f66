#include "import/ImportPlan.h"

#include "import/VCardContact.h"

namespace {

QString counted(int n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

} // namespace

ImportPlan::ImportPlan(const RecordArray &existing, int count, bool oneWeek)
    : m_oneWeek(oneWeek)
{
    m_keys.reserve(2 * count);
    for (int k = 1; k <= count; ++k) {
        const ReminderRecord &record = existing(k);
        m_keys.insert(key(record.nameBytes(), record.Month, record.Day, record.eventBytes()));
    }
}

QByteArray ImportPlan::key(QByteArrayView name, int month, int day, QByteArrayView event)
{
    // A zero byte cannot stand in a name or an event the import writes, so the parts never run together.
    const QByteArrayView trimmedName = name.trimmed(), trimmedEvent = event.trimmed();
    QByteArray key;
    key.reserve(trimmedName.size() + trimmedEvent.size() + 4);
    key.append(trimmedName).append('\0').append(char(month)).append(char(day)).append('\0').append(trimmedEvent);
    return key;
}

void ImportPlan::addCards(const QString &source, const QList<VCard> &cards)
{
    for (const VCard &card : cards)
        addCard(source, card);
}

void ImportPlan::addCard(const QString &source, const VCard &card)
{
    const VCardContact contact = VCardContact::read(card);
    if (!contact.hasDates)
        return;
    if (!contact.notes.isEmpty()) {
        const QString where = contact.name.isEmpty()
            ? QStringLiteral("%1, card %2").arg(source).arg(card.number)
            : QStringLiteral("%1, card %2 (%3)").arg(source).arg(card.number).arg(contact.name);
        for (const QString &note : contact.notes)
            m_notes.append(QStringLiteral("%1: %2").arg(where, note));
    }
    m_skipped += contact.skipped;
    for (const VCardContact::Date &date : contact.dates) {
        const QByteArray found = key(contact.storedName, date.month, date.day, date.event);
        if (m_keys.contains(found)) {
            ++m_alreadyThere;
            continue;
        }
        m_keys.insert(found);
        ReminderRecord record;
        record.setNameBytes(contact.storedName);
        record.Month = qint16(date.month);
        record.Day = qint16(date.day);
        record.Year = qint16(date.year);
        record.setEventBytes(date.event);
        record.EveryYear = ReminderRecord::True;
        record.TwoWeeks = !m_oneWeek;
        m_records.push_back(record);
    }
}

QString ImportPlan::line(const ReminderRecord &record)
{
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    QString text = record.nameText().trimmed();
    text += QLatin1String(" - ");
    text += record.eventText().trimmed();
    text += QLatin1String(" - ");
    text += QString::number(record.Day);
    text += QLatin1Char(' ');
    text += QLatin1String(months[record.Month - 1]);
    if (record.Year != 0) {
        text += QLatin1Char(' ');
        text += QString::number(record.Year);
    }
    return text;
}

QString ImportPlan::text() const
{
    QString out;
    out.reserve(qsizetype(m_records.size()) * 48);
    for (const ReminderRecord &record : m_records) {
        out += line(record);
        out += QLatin1Char('\n');
    }
    for (const QString &note : m_notes) {
        out += note;
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("%1 to add, %2 already there, %3 skipped\n")
               .arg(counted(int(m_records.size()), QStringLiteral("record"), QStringLiteral("records")))
               .arg(m_alreadyThere)
               .arg(m_skipped);
    return out;
}
