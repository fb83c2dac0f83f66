#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The character set of the data and settings files on every platform. Every byte decodes to one character and
// back, the five bytes that the code page leaves undefined included, so text survives a round trip unchanged.
class Windows1252
{
public:
    static QString decode(QByteArrayView bytes);
    // Empty when the text holds a character that the code page cannot hold.
    static std::optional<QByteArray> encode(QStringView text);
    static bool canEncode(QChar c);
};
