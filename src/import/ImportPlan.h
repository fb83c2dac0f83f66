#pragma once

#include "import/VCardReader.h"
#include "store/RecordArray.h"
#include "store/ReminderRecord.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// What an import adds to the data file: a record for each birthday and anniversary of the cards, but none whose
// trimmed name, month, day and event a record of the file or an earlier one of the import already has.
class ImportPlan
{
public:
    // `existing` holds the data file's records 1..count; each new record starts as the add window's does, every
    // year and two weeks ahead, or one week with `oneWeek`.
    ImportPlan(const RecordArray &existing, int count, bool oneWeek);

    // The cards of one input, named `source` in the notes.
    void addCards(const QString &source, const QList<VCard> &cards);
    void addCard(const QString &source, const VCard &card);

    const std::vector<ReminderRecord> &records() const { return m_records; }
    const QStringList &notes() const { return m_notes; }
    int alreadyThere() const { return m_alreadyThere; }
    int skipped() const { return m_skipped; }

    // The plan as printed: a line for each record to add ("Town fair - Bake sale - 2 September"), the notes, and
    // "N records to add, M already there, K skipped".
    QString text() const;
    // One record's line of the plan.
    static QString line(const ReminderRecord &record);

private:
    static QByteArray key(QByteArrayView name, int month, int day, QByteArrayView event);

    bool m_oneWeek;
    QSet<QByteArray> m_keys;
    std::vector<ReminderRecord> m_records;
    QStringList m_notes;
    int m_alreadyThere = 0;
    int m_skipped = 0;
};
