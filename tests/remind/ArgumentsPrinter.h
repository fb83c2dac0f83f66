#pragma once

#include <QStringList>
#include <ostream>
#include <string>

// A row's arguments as the test's name shows them: an empty argument as '', no arguments as (none).
inline void printArguments(const QStringList &arguments, std::ostream *out)
{
    if (arguments.isEmpty())
        *out << "(none)";
    for (qsizetype i = 0; i < arguments.size(); ++i)
        *out << (i ? " " : "") << (arguments[i].isEmpty() ? std::string("''") : arguments[i].toStdString());
}
