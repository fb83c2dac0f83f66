#pragma once

#include "store/Flag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>

// One reminder as the data file holds it. Name and Event keep the bytes read from the file (Windows-1252),
// blank-padded to their fixed widths, so that a record nobody touched is written back byte for byte.
struct ReminderRecord
{
    static constexpr int NameWidth = 30;
    static constexpr int EventWidth = 25;
    static constexpr qint16 True = Flag::True;
    static constexpr qint16 False = Flag::False;

    ReminderRecord()
    {
        Name.fill(' ');
        Event.fill(' ');
    }

    std::array<char, NameWidth> Name;
    qint16 Month = 0;
    qint16 Day = 0;
    qint16 Year = 0;
    std::array<char, EventWidth> Event;
    qint16 EveryYear = 0;
    bool TwoWeeks = false;

    bool operator==(const ReminderRecord &) const = default;

    // Fixed-length assignment: shorter text is padded with blanks, longer text is cut.
    void setNameBytes(QByteArrayView bytes);
    void setEventBytes(QByteArrayView bytes);
    QByteArrayView nameBytes() const { return {Name.data(), NameWidth}; }
    QByteArrayView eventBytes() const { return {Event.data(), EventWidth}; }

    // The texts as the windows show them and take them, through Windows-1252. A character that the code
    // page cannot hold makes the setter refuse and leave the field as it was.
    QString nameText() const;
    QString eventText() const;
    bool setNameText(QStringView text);
    bool setEventText(QStringView text);

    // Day of the year in a year of 365 days; a month outside 1 to 12 counts from offset 0.
    int dateKey() const;

    // The record as one line of the data file, CR LF included: at most MaxLineLength bytes from `out` on.
    static constexpr int MaxLineLength = 1 + NameWidth + 2 + 6 + 1 + 6 + 1 + 6 + 2 + EventWidth + 2 + 6 + 10;
    char *writeLine(char *out) const;
    void appendLine(QByteArray &out) const;
    QByteArray toLine() const;
};
