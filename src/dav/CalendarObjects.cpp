/*
 * Splits a calendar text into one object per VEVENT, each wrapped in the calendar's header and
 * closing line. It reads each object's UID, summary and first day from the event's unfolded lines.
 * A digest of the event's lines without DTSTAMP lets an object be compared with the text a server
 * sends back. It also tests whether a UID has the form this program writes, and maps such a UID to
 * a resource name.
 */
#include "dav/CalendarObjects.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace CalendarObjects {

namespace {

// The content lines of an iCalendar text, unfolded: a line that starts with a blank goes on the one before.
QList<QByteArray> unfolded(const QByteArray &text)
{
    QList<QByteArray> lines;
    // "SUMMARY:Ann" followed by " e" gives "SUMMARY:Anne"; empty lines are dropped.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t')))
            lines.last() += line.sliced(1);
        else if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QString textValue(const QByteArray &line)
{
    // The property's value after its first colon, its escapes undone.
    QString value = QString::fromUtf8(line.sliced(line.indexOf(':') + 1));
    value.replace(QLatin1String("\\n"), QLatin1String("\n"));
    value.replace(QLatin1String("\\,"), QLatin1String(","));
    value.replace(QLatin1String("\\;"), QLatin1String(";"));
    value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return value;
}

} // namespace

QList<Object> fromCalendar(const QByteArray &calendar)
{
    QList<Object> objects;
    // Events are found only with CR LF line ends. With no event the result is empty, and the
    // header is everything before the first one.
    const qsizetype firstEvent = calendar.indexOf("BEGIN:VEVENT\r\n");
    if (firstEvent < 0)
        return objects;
    QByteArray head;
    // Each header line keeps its '\r' from the split, so adding '\n' gives back CR LF. Empty lines
    // and the X-WR-CALNAME line are dropped.
    for (const QByteArray &line : calendar.first(firstEvent).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("X-WR-CALNAME"))
            head += line + '\n';
    }
    const QByteArray tail = "END:VCALENDAR\r\n";
    qsizetype at = firstEvent;
    // Events must follow one another directly: the loop ends at the first text after an event that
    // is not another BEGIN:VEVENT, such as END:VCALENDAR.
    while (at >= 0 && calendar.sliced(at).startsWith("BEGIN:VEVENT\r\n")) {
        const qsizetype end = calendar.indexOf("END:VEVENT\r\n", at);
        if (end < 0)
            break;
        // sizeof counts the closing zero, hence the - 1: 12 bytes.
        const qsizetype after = end + qsizetype(sizeof("END:VEVENT\r\n") - 1);
        Object object;
        object.text = head + calendar.sliced(at, after - at) + tail;
        for (const QByteArray &line : unfolded(calendar.sliced(at, after - at))) {
            if (line.startsWith("UID:"))
                object.uid = QString::fromUtf8(line.sliced(4));
            else if (line.startsWith("SUMMARY:"))
                object.summary = textValue(line);
            else if (line.startsWith("DTSTART")) {
                // The value after the first colon, so parameters such as VALUE=DATE are skipped.
                // Its first eight bytes, YYYYMMDD, become YYYY-MM-DD; a shorter value leaves start
                // empty.
                const QByteArray day = line.sliced(line.indexOf(':') + 1);
                if (day.size() >= 8)
                    object.start = QString::fromLatin1(day.first(4) + '-' + day.sliced(4, 2) + '-' + day.sliced(6, 2));
            }
        }
        object.digest = digestOf(object.text);
        objects.append(object);
        at = after;
    }
    return objects;
}

bool isAlmanookUid(QStringView uid)
{
    // Anchored as a whole: "$" alone would take a UID with a line end after it.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{16}-[1-9][0-9]*@almanook")));
    return form.match(uid.toString()).hasMatch();
}

QString resourceName(const QString &uid)
{
    QString name = uid;
    // Every occurrence of the suffix is removed, and ".ics" is appended.
    name.remove(QLatin1String("@almanook"));
    return name + QStringLiteral(".ics");
}

QByteArray digestOf(const QByteArray &object)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool inEvent = false;
    // Only lines from BEGIN:VEVENT to END:VEVENT are hashed, so the header does not change the
    // digest. Each line ends with '\n', so two lines can never hash as one.
    for (const QByteArray &line : unfolded(object)) {
        if (line == "BEGIN:VEVENT")
            inEvent = true;
        if (inEvent && !line.startsWith("DTSTAMP")) {
            hash.addData(line);
            hash.addData("\n");
        }
        if (line == "END:VEVENT")
            inEvent = false;
    }
    return hash.result().toHex();
}

QString uidOf(const QByteArray &object)
{
    bool inEvent = false;
    // A UID line before the first BEGIN:VEVENT is skipped; the first UID inside an event is
    // returned, trimmed.
    for (const QByteArray &line : unfolded(object)) {
        if (line == "BEGIN:VEVENT")
            inEvent = true;
        else if (inEvent && line.startsWith("UID:"))
            return QString::fromUtf8(line.sliced(4)).trimmed();
    }
    return {};
}

} // namespace CalendarObjects
