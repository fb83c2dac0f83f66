#include "import/VCardContact.h"

#include "store/Windows1252.h"

#include <QDate>
#include <QRegularExpression>

#include <optional>

namespace {

const QString Birthday = QStringLiteral("Birthday");
const QString Anniversary = QStringLiteral("Anniversary");

// The properties that give an anniversary: the standard one of version 4.0 and the address books' own before it.
const QStringList AnniversaryProperties {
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
    return property.name == QLatin1String("BDAY") || property.name == AppleDate
        || AnniversaryProperties.contains(property.name);
}

// What the data file cannot hold in a text becomes what it can: a double quote an apostrophe, a control character
// a blank. Combining marks are joined to their letters first, as Windows-1252 has only the joined ones.
QString cleaned(const QString &text)
{
    QString out = text.normalized(QString::NormalizationForm_C);
    for (QChar &c : out) {
        if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return out.trimmed();
}

QString nameOf(const VCard &card)
{
    if (const VCardProperty *fn = card.first(QStringLiteral("FN")); fn && !cleaned(fn->text()).isEmpty())
        return fn->text();
    if (const VCardProperty *n = card.first(QStringLiteral("N"))) {
        // Family;Given;Additional;Prefixes;Suffixes: the given names, then the family name.
        const QStringList parts = n->components();
        const QString joined = (parts.value(1).trimmed() + QLatin1Char(' ') + parts.value(0).trimmed()).trimmed();
        if (!cleaned(joined).isEmpty())
            return joined;
    }
    if (const VCardProperty *org = card.first(QStringLiteral("ORG"))) {
        const QString organisation = org->components().value(0);
        if (!cleaned(organisation).isEmpty())
            return organisation;
    }
    return {};
}

// `text` cleaned, cut to `width` with a note, and encoded; empty with a note when the code page cannot hold it.
std::optional<QByteArray> stored(const QString &text, int width, const QString &what, QStringList &notes)
{
    QString clean = cleaned(text);
    if (clean.size() > width) {
        // The data file pads the field with blanks again.
        clean = clean.first(width).trimmed();
        notes.append(
            QStringLiteral("%1 is longer than %2 characters and was cut to \"%3\".").arg(what).arg(width).arg(clean));
    }
    return Windows1252::encode(clean);
}

struct Event
{
    QString text;
    QString what; // how the notes call the date
};

// The event a date property gives; empty with a note when its label cannot be held.
std::optional<Event> eventOf(const VCard &card, const VCardProperty &date, QStringList &notes)
{
    if (date.name == QLatin1String("BDAY"))
        return Event {Birthday, QStringLiteral("the birthday")};
    if (date.name != AppleDate)
        return Event {Anniversary, QStringLiteral("the anniversary")};
    QString label;
    if (!date.group.isEmpty()) {
        for (const VCardProperty &property : card.properties) {
            if (property.name == QLatin1String("X-ABLABEL")
                && property.group.compare(date.group, Qt::CaseInsensitive) == 0) {
                label = property.text().trimmed();
                break;
            }
        }
    }
    // Apple's own labels are wrapped: _$!<Anniversary>!$_, _$!<Other>!$_.
    static const QRegularExpression wrapped(QStringLiteral("^_\\$!<(.*)>!\\$_$"));
    if (const auto match = wrapped.match(label); match.hasMatch())
        label = match.captured(1).trimmed();
    if (label.compare(Anniversary, Qt::CaseInsensitive) == 0)
        return Event {Anniversary, QStringLiteral("the anniversary")};
    if (cleaned(label).isEmpty())
        label = QStringLiteral("Other");
    const QString what = QStringLiteral("the date \"%1\"").arg(cleaned(label));
    const auto bytes
        = stored(label, VCardContact::EventWidth, QStringLiteral("the label \"%1\"").arg(cleaned(label)), notes);
    if (!bytes) {
        notes.append(QStringLiteral("%1 has a label with characters that the data file cannot hold, so it was skipped.")
                         .arg(what));
        return std::nullopt;
    }
    return Event {Windows1252::decode(*bytes), what};
}

// The date of `property`, the year 0 when it gives none; empty with a note when it gives no date that can be a record.
std::optional<VCardContact::Date> dateOf(const VCardProperty &property, const QString &what, QStringList &notes)
{
    const QString value = property.text().trimmed();
    if (property.parameter(QStringLiteral("VALUE")).compare(QLatin1String("text"), Qt::CaseInsensitive) == 0) {
        notes.append(QStringLiteral("%1 \"%2\" is text, not a date, so it was skipped.").arg(what, value));
        return std::nullopt;
    }
    // 19900415, 1990-04-15, --0415, --04-15; a time after them is of no use here.
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{4})|--)(?:(\\d\\d)(\\d\\d)|(?<=\\d{4})-(\\d\\d)-(\\d\\d)|(?<=--)(\\d\\d)-(\\d\\d))"
                       "(?:T.*)?$"));
    const auto match = form.match(value);
    if (!match.hasMatch()) {
        notes.append(QStringLiteral("%1 \"%2\" is not a date that can be read, so it was skipped.").arg(what, value));
        return std::nullopt;
    }
    const auto number = [&](int first) {
        for (int group = first; group <= 7; group += 2) {
            if (match.hasCaptured(group))
                return match.captured(group).toInt();
        }
        return 0;
    };
    VCardContact::Date date;
    date.month = number(2);
    date.day = number(3);
    const bool hasYear = match.hasCaptured(1);
    date.year = hasYear ? match.captured(1).toInt() : 0;
    if (hasYear && (date.year < 1 || date.year > 9999)) {
        notes.append(QStringLiteral("%1 \"%2\" has a year outside 1 to 9999, so it was skipped.").arg(what, value));
        return std::nullopt;
    }
    // Without a year, 29 February exists: the leap year 2000 stands in.
    if (!QDate(hasYear ? date.year : 2000, date.month, date.day).isValid()) {
        notes.append(QStringLiteral("%1 \"%2\" is a date that does not exist, so it was skipped.").arg(what, value));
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

VCardContact VCardContact::read(const VCard &card)
{
    VCardContact contact;
    QList<const VCardProperty *> dates;
    for (const VCardProperty &property : card.properties) {
        if (isDateProperty(property))
            dates.append(&property);
    }
    if (dates.isEmpty())
        return contact;
    contact.hasDates = true;
    contact.name = cleaned(nameOf(card));
    if (contact.name.isEmpty()) {
        contact.notes.append(QStringLiteral("the card has no name (FN, N or ORG), so it was skipped."));
        contact.skipped = int(dates.size());
        return contact;
    }
    const auto name = stored(contact.name, NameWidth, QStringLiteral("the name"), contact.notes);
    if (!name) {
        contact.notes.append(QStringLiteral("the name holds characters that the data file cannot hold, so the card "
                                            "was not imported; the editor can take it retyped."));
        contact.skipped = int(dates.size());
        return contact;
    }
    contact.storedName = *name;
    for (const VCardProperty *property : std::as_const(dates)) {
        const auto event = eventOf(card, *property, contact.notes);
        const auto date = event ? dateOf(*property, event->what, contact.notes) : std::nullopt;
        if (!date) {
            ++contact.skipped;
            continue;
        }
        contact.dates.append(*date);
        contact.dates.back().event = *Windows1252::encode(event->text);
    }
    return contact;
}
