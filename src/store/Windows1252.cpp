#include "store/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString Windows1252::decode(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

std::optional<QByteArray> Windows1252::encode(QStringView text)
{
    QStringEncoder encoder("windows-1252");
    QByteArray bytes = encoder.encode(text);
    // One byte per character: a surrogate pair or a substitution would change the field widths.
    if (encoder.hasError() || bytes.size() != text.size())
        return std::nullopt;
    return bytes;
}

bool Windows1252::canEncode(QChar c)
{
    return encode(QStringView(&c, 1)).has_value();
}
