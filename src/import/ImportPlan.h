#pragma once

#include "import/VCardReader.h"
#include "store/RecordArray.h"
#include "store/ReminderRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <unordered_set>
#include <vector>

// What an import adds to the data file: a record for each birthday and anniversary of the cards, but none whose
// trimmed name, month, day and event a record of the file or an earlier one of the import already has.
class ImportPlan
{
public:
    // `existing` holds the data file's records 1..count; each new record starts as the add window's does, every
    // year and two weeks ahead, or one week with `oneWeek`.
    ImportPlan(const RecordArray &existing, int count, bool oneWeek);

    // The cards of one input, named `source` in the notes; an input without a card is noted.
    void addInput(const QString &source, QByteArrayView bytes);
    void addCards(const QString &source, const QList<VCard> &cards);
    void addCard(const QString &source, const VCard &card);

    // A line of the plan as a window shows it: a record to add or already there, or a card's dates skipped.
    struct Row
    {
        enum class State { ToAdd, AlreadyThere, Skipped };
        State state = State::ToAdd;
        ReminderRecord record; // as it will be written; for Skipped only its name, when the card had one
        QString name; // the name as shown: written, or the card's own for Skipped
        int skippedDates = 0; // for Skipped
        bool transliterated = false;
        QStringList notes; // the card's notes, without its place
    };
    // Rows are kept only when asked for, so that a plan printed on a terminal takes no memory for them.
    void keepRows() { m_keepRows = true; }
    const std::vector<Row> &rows() const { return m_rows; }

    const std::vector<ReminderRecord> &records() const { return m_records; }
    const QStringList &notes() const { return m_notes; }
    // The most notes a plan shows; the rest are counted in one more line.
    static constexpr qsizetype MostNotes = 1000;
    int alreadyThere() const { return int(m_known.size()); }
    int skipped() const { return m_skipped; }

    // The plan as printed: a line for each record to add ("Town fair - Bake sale - 2 September"), one for each left
    // out as already there ("already there: Town fair - Bake sale - 2 September"), the notes, and "N records to add,
    // M already there, K skipped".
    QString text() const;
    // One record's line of the plan.
    static QString line(const ReminderRecord &record);

    // What makes two records the same for the plan.
    struct Key
    {
        QByteArray name;
        qint16 month;
        qint16 day;
        QByteArray event;
        bool operator==(const Key &) const = default;
    };
    static Key keyOf(const ReminderRecord &record);
    struct KeyHash
    {
        size_t operator()(const Key &key) const;
    };

private:
    void addNote(const QString &note);

    // Of the file's records and of those to add. A standard set: Qt's grows its table in a function that may not
    // throw, so that memory running out there would end the program before it could say so.
    std::unordered_set<Key, KeyHash> m_keys;
    bool m_oneWeek;
    std::vector<ReminderRecord> m_records;
    QStringList m_notes;
    qsizetype m_unsaidNotes = 0;
    std::vector<ReminderRecord> m_known; // the cards' records the file or the import has already
    bool m_keepRows = false;
    std::vector<Row> m_rows;
    int m_skipped = 0;
};
