#include "import/VCardReader.h"

#include "store/Windows1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

// The encoding a byte order mark of UTF-16 or UTF-32 names at the start of `bytes`; none for any other start.
std::optional<QStringConverter::Encoding> wideEncoding(QByteArrayView bytes)
{
    // UTF-32 little-endian's mark begins as UTF-16's does: looked for first.
    if (bytes.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)))
        return QStringConverter::Utf32LE;
    if (bytes.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return QStringConverter::Utf32BE;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

const QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

// The physical lines of `bytes` one after another, without their ends (CR LF, LF or CR), looked at in place.
class PhysicalLines
{
public:
    explicit PhysicalLines(QByteArrayView bytes)
        : m_bytes(bytes)
    {
        find();
    }

    // A file that ends with a line end has no line after it.
    bool atEnd() const { return m_start >= m_bytes.size(); }
    QByteArrayView current() const { return m_bytes.sliced(m_start, m_end - m_start); }
    void next()
    {
        m_start = m_end;
        if (m_start < m_bytes.size()) {
            const bool carriageReturn = m_bytes[m_start] == '\r';
            ++m_start;
            if (carriageReturn && m_start < m_bytes.size() && m_bytes[m_start] == '\n')
                ++m_start;
        }
        find();
    }

private:
    void find()
    {
        m_end = m_start;
        while (m_end < m_bytes.size() && m_bytes[m_end] != '\r' && m_bytes[m_end] != '\n')
            ++m_end;
    }

    QByteArrayView m_bytes;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

// The end of a line's head (its first colon outside double quotes: a 3.0 or 4.0 parameter value may hold one) while
// lines are joined to it, each byte looked at once, so that a line that goes on for long without a colon is not
// searched again for every line joined (BM_ReadSoftBreaks).
class HeadScan
{
public:
    // The end of the head in `line`, which begins with every line given before; -1 while there is none.
    qsizetype endIn(QByteArrayView line)
    {
        for (; m_end < 0 && m_at < line.size(); ++m_at) {
            if (line[m_at] == '"')
                m_quoted = !m_quoted;
            else if (line[m_at] == ':' && !m_quoted)
                m_end = m_at;
        }
        return m_end;
    }

private:
    qsizetype m_at = 0;
    qsizetype m_end = -1;
    bool m_quoted = false;
};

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

// The parts of a property line.
struct Line
{
    QByteArrayView group; // "item1" of "item1.X-ABDATE:..."
    QByteArrayView name; // empty when the line is no property
    QByteArrayView parameters; // what follows the name's ";", up to the colon
    QByteArrayView value;
};

Line split(QByteArrayView text)
{
    Line line;
    const qsizetype end = HeadScan().endIn(text);
    if (end <= 0)
        return line;
    const QByteArrayView head = text.first(end);
    const qsizetype semicolon = head.indexOf(';');
    QByteArrayView name = (semicolon < 0 ? head : head.first(semicolon)).trimmed();
    if (semicolon >= 0)
        line.parameters = head.sliced(semicolon + 1);
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) {
        line.group = name.first(dot);
        name = name.sliced(dot + 1);
    }
    line.name = name;
    line.value = text.sliced(end + 1);
    return line;
}

bool sameWord(QByteArrayView text, QByteArrayView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

// BEGIN:VCARD or END:VCARD, in any case and with blanks around the value.
bool isCardMark(const Line &line, QByteArrayView mark)
{
    return sameWord(line.name, mark) && sameWord(line.value.trimmed(), "VCARD");
}

QString unquoted(QByteArrayView value)
{
    QByteArrayView v = value.trimmed();
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.sliced(1, v.size() - 2);
    return QString::fromUtf8(v);
}

// A value as text: ASCII as it is, whatever character set is named; otherwise in the named one, else UTF-8, and
// bytes that are no UTF-8 in Windows-1252, the old exporters' usual code page.
QString decoded(QByteArrayView bytes, const QString &charset)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? Windows1252::decode(bytes) : text;
}

VCardProperty property(const Line &line, VCardReader::Bytes kind)
{
    VCardProperty property;
    property.group = QString::fromLatin1(line.group);
    property.name = QString::fromLatin1(line.name).toUpper();
    if (!line.parameters.isNull()) {
        for (const QByteArrayView parameter : splitOutsideQuotes(line.parameters, ';')) {
            const QByteArrayView trimmed = parameter.trimmed();
            const qsizetype equals = trimmed.indexOf('=');
            if (equals < 0) {
                // Version 2.1's bare values: an encoding, or a type.
                const QString word = QString::fromLatin1(trimmed).toUpper();
                static const QStringList encodings {QStringLiteral("QUOTED-PRINTABLE"), QStringLiteral("BASE64"),
                                                    QStringLiteral("8BIT"), QStringLiteral("7BIT"),
                                                    QStringLiteral("B")};
                property.parameters.append(
                    {encodings.contains(word) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"), word});
                continue;
            }
            const QString name = QString::fromLatin1(trimmed.first(equals).trimmed()).toUpper();
            for (const QByteArrayView value : splitOutsideQuotes(trimmed.sliced(equals + 1), ','))
                property.parameters.append({name, unquoted(value)});
        }
    }
    if (property.parameter(QStringLiteral("ENCODING")).compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)
        == 0)
        property.value
            = decoded(VCardReader::decodeQuotedPrintable(line.value), property.parameter(QStringLiteral("CHARSET")));
    else
        property.value
            = decoded(line.value,
                      kind == VCardReader::Bytes::Unicode ? QString() : property.parameter(QStringLiteral("CHARSET")));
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

void VCardReader::read(QByteArrayView bytes, const QList<QByteArray> &wanted,
                       const std::function<void(const VCard &)> &take, Bytes kind)
{
    // A file in UTF-16 or UTF-32 (some Windows address books export so) says so by its byte order mark: read as
    // the same text in UTF-8.
    if (const std::optional<QStringConverter::Encoding> wide = wideEncoding(bytes)) {
        QStringDecoder decoder(*wide, QStringConverter::Flag::Default);
        const QByteArray utf8 = QString(decoder.decode(bytes)).toUtf8();
        read(utf8, wanted, take, Bytes::Unicode);
        return;
    }
    // The file's own byte order mark; files joined one after the other may each have one too (below).
    if (bytes.startsWith(ByteOrderMark))
        bytes = bytes.sliced(ByteOrderMark.size());
    VCard card;
    int depth = 0; // a card inside a card (version 2.1's AGENT) is passed over
    // Only right after an AGENT without a value does a BEGIN open a card inside the card; anywhere else it starts
    // the next card, the open one having lost its END, so that one broken card does not hide all after it.
    bool agentOpen = false;
    int number = 0;
    const auto hand = [&] {
        take(card);
        card = VCard();
    };
    for (PhysicalLines lines(bytes); !lines.atEnd();) {
        QByteArray joined = lines.current().toByteArray();
        lines.next();
        // Lines that go on: a folded line starts with a blank, and a quoted-printable value goes on after a "=" at
        // the line's end, whatever the next line starts with. The encoding is told once the head is whole.
        HeadScan headScan;
        std::optional<bool> quotedPrintable;
        for (;;) {
            if (!quotedPrintable && joined.endsWith('=')) {
                if (const qsizetype end = headScan.endIn(joined); end >= 0)
                    quotedPrintable = joined.first(end).toUpper().contains("QUOTED-PRINTABLE");
            }
            if (joined.endsWith('=') && quotedPrintable.value_or(false)) {
                joined.chop(1);
                if (!lines.atEnd()) {
                    joined += lines.current();
                    lines.next();
                }
                continue;
            }
            if (!lines.atEnd() && (lines.current().startsWith(' ') || lines.current().startsWith('\t'))) {
                joined += lines.current().sliced(1);
                lines.next();
                continue;
            }
            break;
        }
        // Files joined one after the other may each start with a byte order mark.
        QByteArrayView text = joined;
        if (text.startsWith(ByteOrderMark))
            text = text.sliced(ByteOrderMark.size());
        const Line line = split(text);
        if (line.name.isEmpty())
            continue;
        if (isCardMark(line, "BEGIN")) {
            if (depth == 1 && !agentOpen)
                hand();
            if (depth == 0 || (depth == 1 && !agentOpen)) {
                depth = 1;
                card.number = ++number;
            } else {
                ++depth;
            }
            agentOpen = false;
            continue;
        }
        if (depth == 0)
            continue;
        if (isCardMark(line, "END")) {
            if (--depth == 0)
                hand();
            continue;
        }
        if (depth > 1)
            continue;
        agentOpen = sameWord(line.name, "AGENT") && line.value.trimmed().isEmpty();
        // Only the properties asked for are decoded: the rest (photos, say) is passed over.
        if (!wanted.isEmpty() && std::none_of(wanted.begin(), wanted.end(), [&](const QByteArray &name) {
                return sameWord(line.name, name);
            }))
            continue;
        card.properties.append(property(line, kind));
    }
    // A card cut short at the end of the file is read as far as it goes.
    if (depth > 0)
        hand();
}

QList<VCard> VCardReader::read(QByteArrayView bytes, const QList<QByteArray> &wanted, Bytes kind)
{
    QList<VCard> cards;
    read(
        bytes, wanted, [&](const VCard &card) { cards.append(card); }, kind);
    return cards;
}
