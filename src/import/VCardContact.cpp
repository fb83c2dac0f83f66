#include "import/VCardContact.h"

#include "import/NearestLetters.h"
#include "store/Windows1252.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace {

const QString Anniversary = QStringLiteral("Anniversary");
// Shared by every record that has them.
const QByteArray BirthdayBytes = QByteArrayLiteral("Birthday");
const QByteArray AnniversaryBytes = QByteArrayLiteral("Anniversary");

const QString Birthday = QStringLiteral("BDAY");
// The properties that give an anniversary: the standard one of version 4.0 and the address books' own before it.
const QString AnniversaryProperties[] {
    QStringLiteral("ANNIVERSARY"),
    QStringLiteral("X-ANNIVERSARY"),
    QStringLiteral("X-EVOLUTION-ANNIVERSARY"),
    QStringLiteral("X-MS-ANNIVERSARY"),
    QStringLiteral("X-KADDRESSBOOK-X-ANNIVERSARY"),
};
// Apple's dates, each named by the X-ABLabel of its group.
const QString AppleDate = QStringLiteral("X-ABDATE");

// Asked of every property of every card: texts compared with texts are told apart by their lengths without a call.
bool isDateProperty(const VCardProperty &property)
{
    if (property.name == Birthday || property.name == AppleDate)
        return true;
    return std::any_of(std::begin(AnniversaryProperties), std::end(AnniversaryProperties),
                       [&](const QString &name) { return property.name == name; });
}

// Whether `text` holds a backslash, inline: asked of most values, which are short.
bool hasBackslash(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('\\'); });
}

// What the data file cannot hold in a text becomes what it can: a double quote an apostrophe, a control character
// a blank. Combining marks are joined to their letters first, as Windows-1252 has only the joined ones.
QString cleaned(const QString &text)
{
    // Most names are printable ASCII without a double quote and without a blank at either end: handed on as they are,
    // after one look.
    const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"');
    });
    if (printable && !text.isEmpty() && text.front() != QLatin1Char(' ') && text.back() != QLatin1Char(' '))
        return text;
    // Only a text with a combining mark or beyond needs the normal form: most names are Latin letters alone.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
    QString out = plain ? text : text.normalized(QString::NormalizationForm_C);
    const auto control = [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0)
            || (c.unicode() >= 0x100 && c.category() == QChar::Other_Control);
    };
    // Changed only where it must be: a text shared with the card is not copied.
    if (std::any_of(out.cbegin(), out.cend(), [&](QChar c) { return c == QLatin1Char('"') || control(c); })) {
        for (QChar &c : out) {
            if (c == QLatin1Char('"'))
                c = QLatin1Char('\'');
            else if (control(c))
                c = QLatin1Char(' ');
        }
    }
    // Most texts have nothing to trim: they are handed on as they are.
    if (!out.isEmpty() && !out.at(0).isSpace() && !out.at(out.size() - 1).isSpace())
        return out;
    return out.trimmed();
}

// `text` in Windows-1252 into `bytes`; false when the code page cannot hold it. The code page has the bytes of Latin-1
// for ASCII and from 0xA0 on: most names need no look-up, and are checked and copied in one pass.
template<typename Bytes>
bool encodeInto(const QString &text, Bytes &bytes)
{
    bytes.resize(text.size());
    char *out = bytes.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff))) {
            const std::optional<QByteArray> looked = Windows1252::encode(text);
            if (!looked)
                return false;
            bytes.resize(looked->size());
            std::copy(looked->cbegin(), looked->cend(), bytes.data());
            return true;
        }
        *out++ = char(u);
    }
    return true;
}

// The name cleaned: FN, else N's given names then family name, else ORG's first part.
QString nameOf(const VCard &card)
{
    if (const VCardProperty *fn = card.first(QStringLiteral("FN"))) {
        if (QString name = cleaned(fn->text()); !name.isEmpty())
            return name;
    }
    if (const VCardProperty *n = card.first(QStringLiteral("N"))) {
        // Family;Given;Additional;Prefixes;Suffixes.
        const QStringList parts = n->components();
        if (QString name = cleaned(parts.value(1).trimmed() + QLatin1Char(' ') + parts.value(0).trimmed());
            !name.isEmpty())
            return name;
    }
    if (const VCardProperty *org = card.first(QStringLiteral("ORG")))
        return cleaned(org->components().value(0));
    return {};
}

// `whole` (a cleaned text) cut to `width` with a note, and encoded into `bytes`; false when the code page cannot hold
// it. The whole text is looked at before the cut, so that a letter the code page lacks is never dropped unsaid by it.
template<typename Bytes>
bool stored(const QString &whole, int width, const QString &what, QStringList &notes, Bytes &bytes)
{
    if (!encodeInto(whole, bytes))
        return false;
    if (whole.size() <= width)
        return true;
    // The data file pads the field with blanks again.
    const QString clean = whole.first(width).trimmed();
    notes.append(QStringLiteral("%1 is longer than %2 characters and was cut to \"%3\".")
                     .arg(what, QString::number(width), clean));
    return encodeInto(clean, bytes);
}

struct Event
{
    QByteArray text; // as the data file holds it
    QString what; // how the notes call the date
};

// A text of the card as a note shows it: cut at a few dozen characters, as a note is a line of its own.
QString echoed(QStringView text)
{
    constexpr qsizetype Most = 40;
    if (text.size() <= Most)
        return text.toString();
    // Never half a character.
    const qsizetype cut = text[Most - 1].isHighSurrogate() ? Most - 1 : Most;
    return text.first(cut).toString() + QChar(0x2026);
}

// Apple's labels of a card by their group, in lower case: the first label of each group names its dates.
using Labels = QHash<QString, QString>;
Labels labelsOf(const VCard &card)
{
    Labels labels;
    for (const VCardProperty &property : card.properties) {
        if (property.name == QLatin1String("X-ABLABEL") && !property.group.isEmpty()
            && !labels.contains(property.group.toLower()))
            labels.insert(property.group.toLower(), property.text().trimmed());
    }
    return labels;
}

// `text` (cleaned) in the letters the data file has, with a note naming `what` when it had to change; empty when
// none is left.
QString writable(const QString &text, const QString &what, QStringList &notes)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return Windows1252::canEncode(c); }))
        return text;
    const QString nearest = cleaned(NearestLetters::inWindows1252(text));
    if (!nearest.isEmpty())
        notes.append(QStringLiteral("%1 \"%2\" is written \"%3\", in the nearest letters the data file has.")
                         .arg(what, echoed(text), nearest));
    return nearest;
}

// The event a date property gives; empty with a note when its label cannot be held.
std::optional<Event> eventOf(const Labels &labels, const VCardProperty &date, QStringList &notes)
{
    if (date.name == Birthday)
        return Event {BirthdayBytes, QStringLiteral("the birthday")};
    if (date.name != AppleDate)
        return Event {AnniversaryBytes, QStringLiteral("the anniversary")};
    QString label = date.group.isEmpty() ? QString() : labels.value(date.group.toLower());
    // Apple's own labels are wrapped: _$!<Anniversary>!$_, _$!<Other>!$_.
    static const QRegularExpression wrapped(QStringLiteral("^_\\$!<(.*)>!\\$_$"));
    if (const auto match = wrapped.match(label); match.hasMatch())
        label = match.captured(1).trimmed();
    if (label.compare(Anniversary, Qt::CaseInsensitive) == 0)
        return Event {AnniversaryBytes, QStringLiteral("the anniversary")};
    label = writable(cleaned(label), QStringLiteral("the label"), notes);
    if (label.isEmpty())
        label = QStringLiteral("Other");
    const QString what = QStringLiteral("the date \"%1\"").arg(echoed(label));
    QByteArray bytes;
    if (!stored(label, VCardContact::EventWidth, QStringLiteral("the label \"%1\"").arg(echoed(label)), notes, bytes)) {
        notes.append(QStringLiteral("%1 has a label with characters that the data file cannot hold, so it was skipped.")
                         .arg(what));
        return std::nullopt;
    }
    return Event {bytes, what};
}

// Whether the day exists in the proleptic Gregorian calendar, as QDate has it, for a year of 1 to 9999.
bool exists(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && leap ? 29 : Days[month - 1]);
}

struct Parsed
{
    int year = -1; // -1 when the value gives none
    int month = 0;
    int day = 0;
};

// 19900415, 1990-04-15, --0415 or --04-15, each may be followed by a time, which is of no use here.
std::optional<Parsed> parseDate(QStringView value)
{
    // Looked for inline, as the value is short.
    const auto time = std::find(value.begin(), value.end(), QLatin1Char('T'));
    const QStringView date = value.first(time - value.begin());
    const auto digits = [&](qsizetype at, qsizetype count) -> int {
        int number = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = date[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            number = number * 10 + (c - u'0');
        }
        return number;
    };
    Parsed parsed;
    qsizetype at = 0;
    const bool yearless = date.size() >= 2 && date[0] == QLatin1Char('-') && date[1] == QLatin1Char('-');
    if (yearless) {
        at = 2;
    } else {
        if (date.size() < 4 || (parsed.year = digits(0, 4)) < 0)
            return std::nullopt;
        at = 4;
    }
    const QStringView rest = date.sliced(at);
    if (rest.size() == 4) {
        parsed.month = digits(at, 2);
        parsed.day = digits(at + 2, 2);
    } else if (rest.size() == 5 && rest[0] != QLatin1Char('-') && rest[2] == QLatin1Char('-') && yearless) {
        parsed.month = digits(at, 2);
        parsed.day = digits(at + 3, 2);
    } else if (rest.size() == 6 && rest[0] == QLatin1Char('-') && rest[3] == QLatin1Char('-') && !yearless) {
        parsed.month = digits(at + 1, 2);
        parsed.day = digits(at + 4, 2);
    } else {
        return std::nullopt;
    }
    if (parsed.month < 0 || parsed.day < 0)
        return std::nullopt;
    return parsed;
}

// The date of `property`, the year 0 when it gives none; empty with a note when it gives no date that can be a record.
std::optional<VCardContact::Date> dateOf(const VCardProperty &property, const QString &what, QStringList &notes)
{
    // Looked at in place unless it holds an escape: a copy of a text shared with the card counts references.
    const bool escaped = hasBackslash(property.value);
    const QString unescaped = escaped ? property.text() : QString();
    const QStringView value = QStringView(escaped ? unescaped : property.value).trimmed();
    // Most dates have no parameter: nothing to look up then.
    const bool plain = property.parameters.isEmpty();
    if (!plain
        && property.parameter(QStringLiteral("VALUE")).compare(QLatin1String("text"), Qt::CaseInsensitive) == 0) {
        notes.append(QStringLiteral("%1 \"%2\" is text, not a date, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    const std::optional<Parsed> parsed = parseDate(value);
    if (!parsed) {
        notes.append(
            QStringLiteral("%1 \"%2\" is not a date that can be read, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    VCardContact::Date date;
    date.month = parsed->month;
    date.day = parsed->day;
    const bool hasYear = parsed->year >= 0;
    date.year = hasYear ? parsed->year : 0;
    if (hasYear && (date.year < 1 || date.year > 9999)) {
        notes.append(
            QStringLiteral("%1 \"%2\" has a year outside 1 to 9999, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    // Without a year, 29 February exists: the leap year 2000 stands in.
    if (!exists(hasYear ? date.year : 2000, date.month, date.day)) {
        notes.append(
            QStringLiteral("%1 \"%2\" is a date that does not exist, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    // Apple writes a birthday without a year in the year it names here.
    bool omits = false;
    const QString omitted = plain ? QString() : property.parameter(QStringLiteral("X-APPLE-OMIT-YEAR"), &omits);
    if (hasYear && omits && omitted.trimmed().toInt() == date.year)
        date.year = 0;
    if (date.month == 2 && date.day == 29) {
        date.day = 28;
        notes.append(QStringLiteral("%1 on 29 February was taken as 28 February, as the editor takes no 29 February.")
                         .arg(what));
    }
    return date;
}

} // namespace

QString VCardContact::shownName() const
{
    if (!storedName.isEmpty())
        return Windows1252::decode(QByteArrayView(storedName.data(), storedName.size())).trimmed();
    return name.first(std::min<qsizetype>(name.size(), NameWidth)).trimmed();
}

const QList<QByteArray> &VCardContact::propertyNames()
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> names {"FN", "N", "ORG", "BDAY", "X-ABDATE", "X-ABLABEL"};
        for (const QString &anniversary : AnniversaryProperties)
            names.append(anniversary.toLatin1());
        return names;
    }();
    return names;
}

VCardContact VCardContact::read(const VCard &card)
{
    VCardContact contact;
    // On the stack: most cards have a date or two.
    QVarLengthArray<const VCardProperty *, 4> dates;
    for (const VCardProperty &property : card.properties) {
        if (isDateProperty(property))
            dates.append(&property);
    }
    if (dates.isEmpty())
        return contact;
    contact.hasDates = true;
    contact.name = nameOf(card);
    if (contact.name.isEmpty()) {
        contact.notes.append(QStringLiteral("the card has no name (FN, N or ORG), so it was skipped."));
        contact.skipped = int(dates.size());
        return contact;
    }
    const QString written = writable(contact.name, QStringLiteral("the name"), contact.notes);
    if (written.isEmpty()
        || !stored(written, NameWidth, QStringLiteral("the name"), contact.notes, contact.storedName)) {
        contact.storedName.clear();
        contact.notes.append(QStringLiteral("the name \"%1\" has no letter the data file can hold, so the card was "
                                            "skipped.")
                                 .arg(echoed(contact.name)));
        contact.skipped = int(dates.size());
        return contact;
    }
    // Looked up once a card, not by each date: a card of many labelled dates is read in time in proportion to it.
    const Labels labels
        = std::any_of(dates.cbegin(), dates.cend(), [](const VCardProperty *p) { return p->name == AppleDate; })
        ? labelsOf(card)
        : Labels();
    qsizetype unsaid = 0;
    for (const VCardProperty *property : std::as_const(dates)) {
        auto event = eventOf(labels, *property, contact.notes);
        auto date = event ? dateOf(*property, event->what, contact.notes) : std::nullopt;
        // A card of a million broken dates says a few of them: the notes are lines for a person to read.
        if (contact.notes.size() > MostNotes) {
            unsaid += contact.notes.size() - MostNotes;
            contact.notes.resize(MostNotes);
        }
        if (!date) {
            ++contact.skipped;
            continue;
        }
        date->event = std::move(event->text);
        contact.dates.append(std::move(*date));
    }
    if (unsaid > 0)
        contact.notes.append(QStringLiteral("%1 more notes on this card are not shown.").arg(unsaid));
    return contact;
}
