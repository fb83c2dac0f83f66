#pragma once

#include "import/VCardReader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rules by which a card gives records: its name and its birthdays and anniversaries as the data file can hold
// them, and notes on whatever could not be taken as it was.
namespace CardRules {

constexpr int NameWidth = 30;
constexpr int EventWidth = 25;
// The most notes a card gives; the rest are counted in one more.
constexpr qsizetype MostNotes = 10;

struct Date
{
    int month = 0;
    int day = 0;
    int year = 0; // 0 when the card gives none
    QByteArray event; // Windows-1252, at most EventWidth bytes
};

// What the rules made of one card.
struct Contact
{
    bool hasDates = false; // the card holds a birthday or anniversary, readable or not
    QString name; // the name as the card gives it, for the notes; empty when it gives none
    QByteArray storedName; // Windows-1252, at most NameWidth bytes; empty when not imported
    bool transliterated = false; // the name is written in the nearest letters the data file has
    QList<Date> dates;
    QStringList notes; // each a sentence about this card, without its name or place
    int skipped = 0; // dates found that give no record (not the ones already in the file)

    // The name as the notes give it: as it is written to the data file, or cut as it would be.
    QString shownName() const;
};

// A card without any birthday or anniversary gives nothing and says nothing: most contacts have none.
Contact contactOf(const VCard &card);
// The properties `contactOf` looks at, for the reader to keep: the rest need not be decoded.
const QList<QByteArray> &propertyNames();

} // namespace CardRules
