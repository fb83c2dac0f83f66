#include "import/VCardReader.h"

#include "store/Windows1252.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The physical lines, without their ends.
QList<QByteArrayView> physicalLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.sliced(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

// Where the name and parameters end: the first colon outside double quotes (a 3.0 or 4.0 parameter value may hold
// one); -1 when the line has none.
qsizetype headEnd(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

// Splits at `separator` outside double quotes.
QList<QByteArrayView> splitOutsideQuotes(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
    return parts;
}

bool isQuotedPrintable(QByteArrayView line)
{
    const qsizetype end = headEnd(line);
    if (end < 0)
        return false;
    // As ENCODING=QUOTED-PRINTABLE or, in version 2.1, the bare word.
    return line.first(end).toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

QString fromAscii(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.data(), bytes.size());
}

QString unquoted(QByteArrayView value)
{
    QByteArrayView v = value.trimmed();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.sliced(1, v.size() - 2);
    return QString::fromUtf8(v.data(), v.size());
}

QString decodeValue(QByteArrayView bytes, const QString &charset)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return fromAscii(bytes);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Windows1252::decode(bytes);
}

std::optional<VCardProperty> parseProperty(QByteArrayView line)
{
    const qsizetype end = headEnd(line);
    if (end <= 0)
        return std::nullopt;
    const QList<QByteArrayView> head = splitOutsideQuotes(line.first(end), ';');
    VCardProperty property;
    const QByteArrayView fullName = head.front().trimmed();
    const qsizetype dot = fullName.lastIndexOf('.');
    if (dot >= 0)
        property.group = fromAscii(fullName.first(dot));
    property.name = fromAscii(fullName.sliced(dot + 1)).toUpper();
    if (property.name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArrayView parameter = head[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0) {
            // Version 2.1's bare values: an encoding, or a type.
            const QString word = fromAscii(parameter).toUpper();
            static const QStringList encodings {QStringLiteral("QUOTED-PRINTABLE"), QStringLiteral("BASE64"),
                                                QStringLiteral("8BIT"), QStringLiteral("7BIT"), QStringLiteral("B")};
            property.parameters.append(
                {encodings.contains(word) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"), word});
            continue;
        }
        const QString name = fromAscii(parameter.first(equals).trimmed()).toUpper();
        for (const QByteArrayView value : splitOutsideQuotes(parameter.sliced(equals + 1), ','))
            property.parameters.append({name, unquoted(value)});
    }

    QByteArrayView rawValue = line.sliced(end + 1);
    QByteArray decoded;
    if (property.parameter(QStringLiteral("ENCODING")).compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)
        == 0) {
        decoded = VCardReader::decodeQuotedPrintable(rawValue);
        rawValue = decoded;
    }
    property.value = decodeValue(rawValue, property.parameter(QStringLiteral("CHARSET")));
    return property;
}

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text[++i];
        if (next == QLatin1Char('n') || next == QLatin1Char('N'))
            out.append(QLatin1Char('\n'));
        else if (next == QLatin1Char(',') || next == QLatin1Char(';') || next == QLatin1Char('\\')
                 || next == QLatin1Char(':'))
            out.append(next);
        else {
            // Not an escape the format knows: kept as written (a Windows path, say).
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

bool isCardMark(const VCardProperty &property, QLatin1String mark)
{
    return property.name == mark && property.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString VCardProperty::parameter(const QString &wanted, bool *found) const
{
    for (const auto &[name, value] : parameters) {
        if (name == wanted) {
            if (found)
                *found = true;
            return value;
        }
    }
    if (found)
        *found = false;
    return {};
}

QString VCardProperty::text() const
{
    return unescape(value);
}

QStringList VCardProperty::components() const
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\'))
            ++i;
        else if (value[i] == QLatin1Char(';')) {
            parts.append(unescape(QStringView(value).sliced(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(unescape(QStringView(value).sliced(std::min(start, value.size()))));
    return parts;
}

const VCardProperty *VCard::first(const QString &name) const
{
    for (const VCardProperty &property : properties) {
        if (property.name == name)
            return &property;
    }
    return nullptr;
}

QByteArray VCardReader::decodeQuotedPrintable(QByteArrayView encoded)
{
    QByteArray out;
    out.reserve(encoded.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        if (i + 1 < encoded.size() && (encoded[i + 1] == '\r' || encoded[i + 1] == '\n')) {
            // A soft line break.
            ++i;
            if (encoded[i] == '\r' && i + 1 < encoded.size() && encoded[i + 1] == '\n')
                ++i;
            continue;
        }
        const int high = i + 1 < encoded.size() ? hex(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? hex(encoded[i + 2]) : -1;
        if (high < 0 || low < 0) {
            // Not an encoded byte: kept as written, as lenient readers do.
            out.append(c);
            continue;
        }
        out.append(char(high * 16 + low));
        i += 2;
    }
    return out;
}

QList<VCard> VCardReader::read(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const QList<QByteArrayView> lines = physicalLines(bytes);
    QList<VCard> cards;
    int depth = 0; // a card inside a card (version 2.1's AGENT) is passed over
    int number = 0;
    QByteArray line;
    for (qsizetype i = 0; i < lines.size();) {
        line = lines[i++].toByteArray();
        for (;;) {
            // A quoted-printable value goes on after a "=" at the line's end, whatever the next line starts with.
            if (line.endsWith('=') && isQuotedPrintable(line)) {
                line.chop(1);
                if (i < lines.size())
                    line.append(lines[i++]);
                continue;
            }
            if (i < lines.size() && !lines[i].isEmpty() && isBlank(lines[i].front())) {
                line.append(lines[i++].sliced(1));
                continue;
            }
            break;
        }
        const std::optional<VCardProperty> property = parseProperty(line);
        if (!property)
            continue;
        if (isCardMark(*property, QLatin1String("BEGIN"))) {
            if (depth++ == 0)
                cards.append(VCard {++number, {}});
            continue;
        }
        if (depth == 0)
            continue;
        if (isCardMark(*property, QLatin1String("END"))) {
            --depth;
            continue;
        }
        if (depth == 1)
            cards.back().properties.append(*property);
    }
    return cards;
}
