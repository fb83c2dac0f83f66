#pragma once

#include <QString>
#include <QStringView>

// A record's texts are padded with blanks, and only blanks: a tab or another kind of space that a file from
// elsewhere holds is part of the text, which Qt's trimmed() would take away.
inline QString withoutBlanksAround(QStringView text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.sliced(first, last - first).toString();
}
