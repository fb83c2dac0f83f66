#pragma once

#include <QString>

// "1 record", "3 records": a number and the word that goes with it, for every program's texts.
inline QString counted(qsizetype n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}
