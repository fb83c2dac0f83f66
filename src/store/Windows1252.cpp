#include "store/Windows1252.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

// The code page read once from the system's converter: every later decode and encode is a table look-up, and
// only characters that come back as the same byte are taken (no best-fit stand-ins).
struct CodePage
{
    CodePage()
    {
        QStringDecoder decoder("windows-1252");
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            const QString decoded = decoder.decode(QByteArrayView(&c, 1));
            characters[std::size_t(byte)] = decoded.size() == 1 ? decoded.front() : QChar(QChar::ReplacementCharacter);
            if (decoded.size() == 1)
                bytes.insert(decoded.front().unicode(), c);
        }
    }
    std::array<QChar, 256> characters;
    QHash<char16_t, char> bytes;
};

const CodePage &codePage()
{
    static const CodePage page;
    return page;
}

} // namespace

QString Windows1252::decode(QByteArrayView bytes)
{
    const auto &characters = codePage().characters;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = characters[std::size_t(static_cast<unsigned char>(byte))];
    return text;
}

std::optional<QByteArray> Windows1252::encode(QStringView text)
{
    const auto &bytes = codePage().bytes;
    QByteArray encoded(text.size(), Qt::Uninitialized);
    char *out = encoded.data();
    for (const QChar c : text) {
        const auto found = bytes.constFind(c.unicode());
        if (found == bytes.constEnd())
            return std::nullopt;
        *out++ = *found;
    }
    return encoded;
}

bool Windows1252::canEncode(QChar c)
{
    return codePage().bytes.contains(c.unicode());
}
