#include "import/VCardReader.h"

#include "import/AsciiText.h"
#include "store/Windows1252.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr QByteArrayView Begin("BEGIN", 5);
constexpr QByteArrayView End("END", 3);

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether `bytes` starts with a UTF-8 byte order mark, asked of every line without a call.
bool hasByteOrderMark(QByteArrayView bytes)
{
    return bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF';
}

// `bytes` equals `upper` (ASCII upper case) but for the case of its ASCII letters: what qstrnicmp tells for an ASCII
// word, inline, as it is asked of every line.
bool equalsUpper(QByteArrayView bytes, QByteArrayView upper)
{
    if (bytes.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

// QByteArrayView::trimmed, inline: it runs on every line.
QByteArrayView trimmedLine(QByteArrayView bytes)
{
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype from = 0, to = bytes.size();
    while (from < to && space(bytes[from]))
        ++from;
    while (to > from && space(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from);
}

// The physical lines one after another, without their ends, looked at in place.
class PhysicalLines
{
public:
    explicit PhysicalLines(QByteArrayView bytes)
        : m_bytes(bytes)
    {
        advance();
    }

    bool atEnd() const { return m_start > m_bytes.size(); }
    // The line at hand; valid while not at the end.
    QByteArrayView current() const { return m_bytes.sliced(m_start, m_end - m_start); }
    void next()
    {
        m_start = m_after;
        advance();
    }

private:
    void advance()
    {
        if (m_start >= m_bytes.size()) {
            // A file that ends with a line end has no line after it.
            m_start = m_bytes.size() + 1;
            return;
        }
        const qsizetype end = std::min(nextOf('\n', m_feedAt), nextOf('\r', m_carriageAt));
        m_end = end;
        m_after = end;
        if (m_after < m_bytes.size()) {
            const bool cr = m_bytes[m_after] == '\r';
            ++m_after;
            if (cr && m_after < m_bytes.size() && m_bytes[m_after] == '\n')
                ++m_after;
        }
    }

    // Where the next `c` at or after the line's start is, the end when there is none. Each is looked for a block at a
    // time and only again once passed, so that a file of one kind of line end is not searched to its end for the
    // other at every line.
    qsizetype nextOf(char c, qsizetype &found) const
    {
        if (found < m_start) {
            const char *const data = m_bytes.data();
            const auto *at
                = static_cast<const char *>(std::memchr(data + m_start, c, std::size_t(m_bytes.size() - m_start)));
            found = at ? at - data : m_bytes.size();
        }
        return found;
    }

    QByteArrayView m_bytes;
    qsizetype m_feedAt = -1;
    qsizetype m_carriageAt = -1;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
    qsizetype m_after = 0;
};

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

// Where the name and parameters end: the first colon outside double quotes (a 3.0 or 4.0 parameter value may hold
// one); -1 when the line has none.
qsizetype headEnd(QByteArrayView line)
{
    // Most heads hold no double quote: the first colon is the one.
    if (line.isEmpty())
        return -1;
    const auto *colon = static_cast<const char *>(std::memchr(line.data(), ':', std::size_t(line.size())));
    if (!colon)
        return -1;
    if (!std::memchr(line.data(), '"', std::size_t(colon - line.data())))
        return colon - line.data();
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

// The end of a line's head (its first colon outside double quotes) while lines are joined to it, each byte looked
// at once: a line that goes on for long without one is not searched again for every line joined.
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

bool isQuotedPrintable(QByteArrayView head)
{
    // As ENCODING=QUOTED-PRINTABLE or, in version 2.1, the bare word.
    return head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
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

// The value decoded into `value`. Most values are ASCII: they are widened into the memory `value` has already, a
// value of the card before, instead of into a new text each.
void decodeValue(QByteArrayView bytes, const QString &charset, QString &value)
{
    if (isAscii(bytes)) {
        value.resize(bytes.size());
        char16_t *out = reinterpret_cast<char16_t *>(value.data());
        for (const char c : bytes)
            *out++ = char16_t(c);
        return;
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            value = decoder.decode(bytes);
            return;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    value = utf8.hasError() ? Windows1252::decode(bytes) : std::move(text);
}

// Where a property line's parts lie: its group and name, and the end of its parameters.
struct Head
{
    QByteArrayView group;
    QByteArrayView name; // empty when the line is no property
    qsizetype parametersAt = 0; // the ";" before the first parameter, or the end of the head
    qsizetype end = -1; // the colon before the value
};

// Every line's head is looked at: its name a byte at a time up to the colon or the first semicolon, noting the last
// dot, which ends the group; the parameters after that a block at a time. Only a head with a double quote is looked
// at again, for a colon inside quotes.
Head headOf(QByteArrayView line)
{
    Head head;
    const char *const data = line.data();
    const qsizetype size = line.size();
    // The bytes that end a name or split it, looked up in one step instead of compared four times.
    static constexpr auto nameMarks = [] {
        std::array<char, 256> marks {};
        for (const char c : {':', ';', '"', '.'})
            marks[static_cast<unsigned char>(c)] = c;
        return marks;
    }();
    qsizetype semicolon = -1, dot = -1, i = 0;
    for (; i < size; ++i) {
        const char mark = nameMarks[static_cast<unsigned char>(data[i])];
        if (mark == 0)
            continue;
        if (mark != '.')
            break;
        dot = i;
    }
    if (i == size)
        return head;
    bool quoted = data[i] == '"';
    if (data[i] == ';') {
        semicolon = i;
        const auto *colon = static_cast<const char *>(std::memchr(data + i, ':', std::size_t(size - i)));
        if (!colon)
            return head;
        i = colon - data;
        quoted = std::memchr(data + semicolon, '"', std::size_t(i - semicolon)) != nullptr;
    }
    if (quoted) {
        // A 3.0 or 4.0 parameter value may hold a colon in double quotes.
        const qsizetype end = headEnd(line);
        if (end < 0)
            return head;
        for (; semicolon < 0 && i < end; ++i) {
            if (data[i] == ';')
                semicolon = i;
            else if (data[i] == '.')
                dot = i;
        }
        i = end;
    }
    head.end = i;
    if (head.end == 0)
        return head;
    head.parametersAt = semicolon >= 0 ? semicolon : head.end;
    // The name is trimmed; a dot is never a blank, so the last one is the same in the trimmed name.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype from = 0, to = head.parametersAt;
    while (from < to && space(data[from]))
        ++from;
    while (to > from && space(data[to - 1]))
        --to;
    if (dot >= 0)
        head.group = line.sliced(from, dot - from);
    const qsizetype nameAt = dot >= 0 ? dot + 1 : from;
    head.name = line.sliced(nameAt, to - nameAt);
    return head;
}

// Fills `property` in its place in the card's list, all of it: it may hold a property of the card before. `name` is
// the property's name in upper case when the caller has it already.
void parseProperty(QByteArrayView line, const Head &head, const QString *name, VCardProperty &property)
{
    if (!head.group.isEmpty())
        property.group = fromAscii(head.group);
    else if (!property.group.isNull())
        property.group = QString();
    // A property in the place of one of the same name keeps its name: no reference is counted then.
    if (!name)
        property.name = fromAscii(head.name).toUpper();
    else if (!property.name.isSharedWith(*name))
        property.name = *name;
    property.parameters.clear();
    if (head.parametersAt < head.end) {
        const QList<QByteArrayView> parameters
            = splitOutsideQuotes(line.sliced(head.parametersAt + 1, head.end - head.parametersAt - 1), ';');
        for (const QByteArrayView parameter : parameters) {
            const QByteArrayView trimmed = parameter.trimmed();
            const qsizetype equals = trimmed.indexOf('=');
            if (equals < 0) {
                // Version 2.1's bare values: an encoding, or a type.
                const QString word = fromAscii(trimmed).toUpper();
                static const QStringList encodings {QStringLiteral("QUOTED-PRINTABLE"), QStringLiteral("BASE64"),
                                                    QStringLiteral("8BIT"), QStringLiteral("7BIT"),
                                                    QStringLiteral("B")};
                property.parameters.append(
                    {encodings.contains(word) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE"), word});
                continue;
            }
            const QString name = fromAscii(trimmed.first(equals).trimmed()).toUpper();
            for (const QByteArrayView value : splitOutsideQuotes(trimmed.sliced(equals + 1), ','))
                property.parameters.append({name, unquoted(value)});
        }
    }

    QByteArrayView rawValue = line.sliced(head.end + 1);
    // Most lines have no parameter: nothing to look up then.
    if (property.parameters.isEmpty()) {
        decodeValue(rawValue, QString(), property.value);
        return;
    }
    QByteArray decoded;
    if (property.parameter(QStringLiteral("ENCODING")).compare(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)
        == 0) {
        decoded = VCardReader::decodeQuotedPrintable(rawValue);
        rawValue = decoded;
    }
    decodeValue(rawValue, property.parameter(QStringLiteral("CHARSET")), property.value);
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

// A wanted name as a text of static storage when it is one the card rules ask for: given to every property of that
// name, it then counts no references, which costs more than the rest of a line's reading.
QString wantedName(const QByteArray &name)
{
    static const QString known[] = {
        QStringLiteral("FN"),
        QStringLiteral("N"),
        QStringLiteral("ORG"),
        QStringLiteral("BDAY"),
        QStringLiteral("X-ABDATE"),
        QStringLiteral("X-ABLABEL"),
        QStringLiteral("ANNIVERSARY"),
        QStringLiteral("X-ANNIVERSARY"),
        QStringLiteral("X-EVOLUTION-ANNIVERSARY"),
        QStringLiteral("X-MS-ANNIVERSARY"),
        QStringLiteral("X-KADDRESSBOOK-X-ANNIVERSARY"),
    };
    for (const QString &text : known) {
        if (text == QLatin1StringView(name))
            return text;
    }
    return QString::fromLatin1(name);
}

// BEGIN:VCARD or END:VCARD, in any case and with blanks around the value. Asked of every line whose name is as long
// as the mark: inline, as a call costs as much as the look.
[[gnu::always_inline]] inline bool isCardMark(const Head &head, QByteArrayView line, QByteArrayView mark)
{
    return equalsUpper(head.name, mark) && equalsUpper(trimmedLine(line.sliced(head.end + 1)), "VCARD");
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
    // Most values hold no escape: they are handed on without a copy. They are short: looked at inline.
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return c == QLatin1Char('\\'); }))
        return value;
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
                       const std::function<void(const VCard &)> &take)
{
    // A file in UTF-16 or UTF-32 (some Windows address books export so) says so by its byte order mark: read as
    // the same text in UTF-8.
    if (const std::optional<QStringConverter::Encoding> wide = wideEncoding(bytes)) {
        QStringDecoder decoder(*wide, QStringConverter::Flag::Default);
        const QByteArray utf8 = QString(decoder.decode(bytes)).toUtf8();
        read(utf8, wanted, take);
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The names kept, each made once, and in upper case to be compared with.
    QStringList wantedNames;
    QList<QByteArray> wantedUpper;
    // The wanted names of each length (63 for any longer), by their place in the two lists: most lines are passed
    // over by their name's length alone, and the rest compared with a name or two.
    std::array<QVarLengthArray<qsizetype, 2>, 64> wantedOfLength;
    const auto lengthOf = [](QByteArrayView name) { return std::min<qsizetype>(name.size(), 63); };
    for (const QByteArray &name : wanted) {
        wantedOfLength[lengthOf(name)].append(wantedNames.size());
        wantedNames.append(wantedName(name));
        wantedUpper.append(name.toUpper());
    }
    VCard card;
    const auto hand = [&] {
        take(card);
        // A fresh card for the next: the one handed on may be kept by the caller, sharing its properties.
        card = VCard();
    };
    int depth = 0; // a card inside a card (version 2.1's AGENT) is passed over
    // Only right after an AGENT without a value does a BEGIN open a card inside the card; anywhere else it starts
    // the next card, the open one having lost its END, so that one broken card does not hide all after it.
    bool agentOpen = false;
    int number = 0;
    QByteArray joined;
    for (PhysicalLines lines(bytes); !lines.atEnd();) {
        // Most lines stand alone: only a line that goes on is copied.
        QByteArrayView line = lines.current();
        lines.next();
        bool copied = false;
        // Told once the head is whole (it may be folded too), and not again for each line joined after it.
        HeadScan headScan;
        std::optional<bool> quotedPrintable;
        for (;;) {
            // A quoted-printable value goes on after a "=" at the line's end, whatever the next line starts with.
            if (!quotedPrintable && line.endsWith('=')) {
                if (const qsizetype end = headScan.endIn(line); end >= 0)
                    quotedPrintable = isQuotedPrintable(line.first(end));
            }
            const bool softBreak = line.endsWith('=') && quotedPrintable.value_or(false);
            const bool folded
                = !softBreak && !lines.atEnd() && !lines.current().isEmpty() && isBlank(lines.current().front());
            if (!softBreak && !folded)
                break;
            if (!copied) {
                joined = line.toByteArray();
                copied = true;
            }
            if (softBreak) {
                joined.chop(1);
                if (!lines.atEnd()) {
                    joined.append(lines.current());
                    lines.next();
                }
            } else {
                joined.append(lines.current().sliced(1));
                lines.next();
            }
            line = joined;
        }
        // Files joined one after the other may each start with a byte order mark.
        if (hasByteOrderMark(line))
            line = line.sliced(3);
        const Head head = headOf(line);
        if (head.name.isEmpty())
            continue;
        // Most lines are told from the card marks by their name's length.
        const qsizetype nameSize = head.name.size();
        if (nameSize == Begin.size() && isCardMark(head, line, Begin)) {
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
        if (nameSize == End.size() && isCardMark(head, line, End)) {
            if (--depth == 0)
                hand();
            continue;
        }
        if (depth > 1)
            continue;
        agentOpen = equalsUpper(head.name, "AGENT") && trimmedLine(line.sliced(head.end + 1)).isEmpty();
        const QString *name = nullptr;
        if (!wanted.isEmpty()) {
            const auto &candidates = wantedOfLength[lengthOf(head.name)];
            const auto found = std::find_if(candidates.cbegin(), candidates.cend(),
                                            [&](qsizetype k) { return equalsUpper(head.name, wantedUpper.at(k)); });
            if (found == candidates.cend())
                continue;
            name = &wantedNames.at(*found);
        }
        parseProperty(line, head, name, card.properties.emplaceBack());
    }
    // A card cut short at the end of the file is read as far as it goes.
    if (depth > 0)
        hand();
}

QList<VCard> VCardReader::read(QByteArrayView bytes, const QList<QByteArray> &wanted)
{
    QList<VCard> cards;
    read(bytes, wanted, [&](const VCard &card) { cards.append(card); });
    return cards;
}
