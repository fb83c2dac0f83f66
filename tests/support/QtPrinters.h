#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// How GoogleTest shows Qt's strings in a failure.
void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
