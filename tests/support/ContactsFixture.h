#pragma once

// Cards as address books export them, and the data file lines an import of them gives, built from the format alone:
// shared by the command line's import tests and the window's.
#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ContactsFixture {

// Cards as a phone, Thunderbird, Evolution, KDE, Apple and an old version 2.1 export write them, with a card
// twice, a date that does not exist and a name in letters the data file lacks, written in the nearest it has.
inline const QByteArray Contacts
    = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4D=C3=BC=6C=6C=65=72;=4A=C3=BC=72=67=65=6E;;;\r\n"
      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=4A=C3=BC=72=67=65=6E=20=\r\n"
      "=4D=C3=BC=6C=6C=65=72\r\nTEL;CELL:+49 170 1234567\r\nBDAY:1984-07-09\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jane Doe\r\nN:Doe;Jane;;;\r\nBDAY;VALUE=DATE:19800102\r\n"
      "ANNIVERSARY;VALUE=DATE:20050917\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\nVERSION:3.0\nFN:John Doe\nBDAY:1975-11-30\n"
      "X-EVOLUTION-ANNIVERSARY:2001-06-09\nEND:VCARD\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Erika Mustermann\r\nBDAY:1964-08-12T00:00:00\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Johnny Appleseed\r\n"
      "BDAY;X-APPLE-OMIT-YEAR=1604:1604-09-26\r\nitem1.X-ABDATE:2001-03-21\r\n"
      "item1.X-ABLabel:_$!<Anniversary>!$_\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=Windows-1252:Ren=E9e Dupont\r\nBDAY:19700315\r\n"
      "END:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jane Doe\r\nBDAY:1980-01-02\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nBDAY:1990-02-30\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xc5\x81ukasz Nowak\r\nBDAY:1990-05-05\r\nEND:VCARD\r\n";

// A record line of the data file, built from the format alone: the texts in double quotes, padded with blanks to
// 30 and 25 bytes (Windows-1252), every year, CR LF.
struct Line
{
    std::string name;
    int month;
    int day;
    int year;
    std::string event;
    bool twoWeeks = true;

    QByteArray bytes() const
    {
        char line[200];
        const int n = std::snprintf(line, sizeof line, "\"%-30s\",%d,%d,%d,\"%-25s\",-1,%s\r\n", name.c_str(), month,
                                    day, year, event.c_str(), twoWeeks ? "#TRUE#" : "#FALSE#");
        return QByteArray(line, n);
    }
};

// The lines of `lines` in the order of their dates, those of one date in the order given.
inline QByteArray sortedFile(std::vector<Line> lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.month * 100 + a.day < b.month * 100 + b.day; });
    QByteArray file;
    for (const Line &line : lines)
        file += line.bytes();
    return file;
}

inline const std::vector<Line> Before {{"Town fair", 9, 2, 0, "Bake sale"}, {"Jane Doe", 1, 2, 1980, "Birthday"}};

inline const std::vector<Line> Imported {
    {"J\xfcrgen M\xfcller", 7, 9, 1984, "Birthday"},
    {"Jane Doe", 9, 17, 2005, "Anniversary"},
    {"John Doe", 11, 30, 1975, "Birthday"},
    {"John Doe", 6, 9, 2001, "Anniversary"},
    {"Erika Mustermann", 8, 12, 1964, "Birthday"},
    {"Johnny Appleseed", 9, 26, 0, "Birthday"},
    {"Johnny Appleseed", 3, 21, 2001, "Anniversary"},
    {"Ren\xe9"
     "e Dupont",
     3, 15, 1970, "Birthday"},
    {"Lukasz Nowak", 5, 5, 1990, "Birthday"},
};

} // namespace ContactsFixture
