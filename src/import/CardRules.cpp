#include "import/CardRules.h"

#include "import/NearestLetters.h"
#include "store/Windows1252.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace CardRules {

namespace {

const QString Anniversary = QStringLiteral("Anniversary");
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

bool isDateProperty(const VCardProperty &property)
{
    return property.name == Birthday || property.name == AppleDate
        || std::find(std::begin(AnniversaryProperties), std::end(AnniversaryProperties), property.name)
        != std::end(AnniversaryProperties);
}

// What the data file cannot hold in a text becomes what it can: a double quote an apostrophe, a control character
// a blank. Combining marks are joined to their letters first, as Windows-1252 has only the joined ones.
QString cleaned(const QString &text)
{
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_C)) {
        // Marks that only steer how text shows (the direction marks and overrides, joiners, a soft hyphen) are
        // nothing a name in the data file needs, and could turn a line of a terminal round.
        if (c.category() == QChar::Other_Format)
            continue;
        if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
        out += c;
    }
    return out.trimmed();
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
bool stored(const QString &whole, int width, const QString &what, QStringList &notes, QByteArray &bytes)
{
    if (!Windows1252::encode(whole))
        return false;
    QString kept = whole;
    if (whole.size() > width) {
        // The data file pads the field with blanks again.
        kept = whole.first(width).trimmed();
        notes.append(QStringLiteral("%1 is longer than %2 characters and was cut to \"%3\".")
                         .arg(what, QString::number(width), kept));
    }
    bytes = Windows1252::encode(kept).value_or(QByteArray());
    return true;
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
    // More than a field holds is never written, and ICU takes time in the square of a long text's length.
    constexpr qsizetype Most = 8 * NameWidth;
    const QString nearest = cleaned(NearestLetters::inWindows1252(text.first(std::min(text.size(), Most))));
    if (!nearest.isEmpty())
        notes.append(QStringLiteral("%1 \"%2\" is written \"%3\", in the nearest letters the data file has.")
                         .arg(what, echoed(text), echoed(nearest)));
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
    const QString given = cleaned(label);
    label = writable(given, QStringLiteral("the label"), notes);
    if (label.isEmpty() && !given.isEmpty())
        notes.append(QStringLiteral("the label \"%1\" has no letter the data file can hold, so the date is named "
                                    "\"Other\".")
                         .arg(echoed(given)));
    if (label.isEmpty())
        label = QStringLiteral("Other");
    const QString what = QStringLiteral("the date \"%1\"").arg(echoed(label));
    QByteArray bytes;
    if (!stored(label, EventWidth, QStringLiteral("the label \"%1\"").arg(echoed(label)), notes, bytes)) {
        notes.append(QStringLiteral("%1 has a label with characters that the data file cannot hold, so it was skipped.")
                         .arg(what));
        return std::nullopt;
    }
    return Event {bytes, what};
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
    const qsizetype time = value.indexOf(QLatin1Char('T'));
    const QStringView date = time < 0 ? value : value.first(time);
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
std::optional<Date> dateOf(const VCardProperty &property, const QString &what, QStringList &notes)
{
    const QString value = property.text().trimmed();
    if (property.parameter(QStringLiteral("VALUE")).compare(QLatin1String("text"), Qt::CaseInsensitive) == 0) {
        notes.append(QStringLiteral("%1 \"%2\" is text, not a date, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    const std::optional<Parsed> parsed = parseDate(value);
    if (!parsed) {
        notes.append(
            QStringLiteral("%1 \"%2\" is not a date that can be read, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    Date date;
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
    if (!QDate(hasYear ? date.year : 2000, date.month, date.day).isValid()) {
        notes.append(
            QStringLiteral("%1 \"%2\" is a date that does not exist, so it was skipped.").arg(what, echoed(value)));
        return std::nullopt;
    }
    // Apple writes a birthday without a year in the year it names here.
    bool omits = false;
    const QString omitted = property.parameter(QStringLiteral("X-APPLE-OMIT-YEAR"), &omits);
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

QString Contact::shownName() const
{
    if (!storedName.isEmpty())
        return Windows1252::decode(storedName).trimmed();
    return name.first(std::min<qsizetype>(name.size(), NameWidth)).trimmed();
}

const QList<QByteArray> &propertyNames()
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> names {"FN", "N", "ORG", "BDAY", "X-ABDATE", "X-ABLABEL"};
        for (const QString &anniversary : AnniversaryProperties)
            names.append(anniversary.toLatin1());
        return names;
    }();
    return names;
}

Contact contactOf(const VCard &card)
{
    Contact contact;
    QList<const VCardProperty *> dates;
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
    contact.transliterated = written != contact.name;
    if (written.isEmpty()
        || !stored(written, NameWidth, QStringLiteral("the name"), contact.notes, contact.storedName)) {
        contact.storedName.clear();
        contact.notes.append(QStringLiteral("the name \"%1\" has no letter the data file can hold, so the card was "
                                            "skipped.")
                                 .arg(echoed(contact.name)));
        contact.skipped = int(dates.size());
        return contact;
    }
    // Looked up once a card, not by each date: a card of many labelled dates is read in time in proportion to it
    // (BM_ReadLabelledDates).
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

} // namespace CardRules
