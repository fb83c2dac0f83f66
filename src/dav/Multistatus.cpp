/*
 * Parses WebDAV multistatus XML piece by piece and hands each response to a callback as it closes,
 * with its href, status, property texts, hrefs and resource types. Bytes arrive through add() in
 * any pieces; each piece is parsed as far as it goes, and finish() then checks that a multistatus
 * began and every element closed. The parser keeps the path of open elements and reads each
 * position by depth. The depths are: 1 multistatus, 2 response or sync-token, 3 a response's href,
 * status or propstat, 4 a propstat's prop or status, 5 a property, 6 a property's child. Text is
 * capped per element, and the first failure is kept and stops all later reading.
 */
#include "dav/Multistatus.h"

namespace Multistatus {

// Each name is a namespace prefix plus the local name, to be compared with the "{namespace}name"
// strings that nameOf gives parsed elements.
QString dav(const char *name)
{
    return QLatin1String(Dav) + QLatin1String(name);
}

QString caldav(const char *name)
{
    return QLatin1String(CalDav) + QLatin1String(name);
}

QString carddav(const char *name)
{
    return QLatin1String(CardDav) + QLatin1String(name);
}

// Takes the second word of a status line, so "HTTP/1.1 404 Not Found" gives 404. An empty or
// one-word line, or a word that is not a number, gives 0.
int statusCode(QStringView line)
{
    // "HTTP/1.1 200 OK"
    const QList<QStringView> words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() >= 2 ? words[1].toInt() : 0;
}

namespace {

// The expanded name, {DAV:}href for instance, makes whatever prefixes the server chose irrelevant.
QString nameOf(const QXmlStreamReader &xml)
{
    return QLatin1Char('{') + xml.namespaceUri().toString() + QLatin1Char('}') + xml.name().toString();
}

} // namespace

// `mostText` caps, in characters, the text gathered for any one element or property.
Reader::Reader(std::function<void(const Response &)> take, qsizetype mostText)
    : m_take(std::move(take))
    , m_mostText(mostText)
{
}

// Only the first reason is kept. Returning false lets callers write `return fail(...)`.
bool Reader::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

// After a failure, later bytes are dropped. Otherwise the stream reader resumes where the last
// call stopped.
bool Reader::add(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return false;
    m_xml.addData(bytes.toByteArray());
    return read();
}

// An empty body never opens multistatus, and a truncated one leaves elements open (m_depth > 0).
// Both fail here, because read() accepts a premature end while more bytes may still come.
bool Reader::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (!m_started)
        return fail(QStringLiteral("the answer is empty"));
    if (m_depth > 0)
        return fail(QStringLiteral("the answer ends early"));
    return true;
}

bool Reader::read()
{
    // These are function-local statics, built on the first call only.
    static const QString Response = dav("response");
    static const QString Href = dav("href");
    static const QString Propstat = dav("propstat");
    static const QString Prop = dav("prop");
    static const QString Status = dav("status");
    static const QString ResourceType = dav("resourcetype");
    static const QString SyncToken = dav("sync-token");
    static const QString MultistatusName = dav("multistatus");
    // The names of the elements open, outermost first.
    QStringList &path = m_path;
    // The path lives in the member so an element split across add() calls keeps its place.
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = nameOf(m_xml);
            path.append(name);
            // m_depth counts the open elements, with the root as 1.
            m_depth = int(path.size());
            if (m_depth == 1) {
                // The root must be multistatus; any other root fails at once.
                if (name != MultistatusName)
                    return fail(QStringLiteral("the answer is no multistatus but %1").arg(name));
                m_started = true;
            } else if (m_depth == 2 && name == Response) {
                // Each response starts empty, so nothing carries over from the previous one.
                m_response = {};
            } else if (m_depth == 2 && name == SyncToken) {
                m_elementText.clear();
            } else if (m_depth == 3 && path[1] == Response) {
                // A propstat's gathered properties are cleared at its start. They belong to it
                // alone until its status decides whether they count.
                if (name == Propstat) {
                    m_propstatProperties.clear();
                    m_propstatTexts.clear();
                    m_propstatHrefs.clear();
                    m_propstatTypes.clear();
                    m_statusText.clear();
                }
                m_elementText.clear();
            } else if (m_depth == 4 && path[2] == Propstat && name == Status) {
                m_elementText.clear();
            } else if (m_depth == 5 && path[2] == Propstat && path[3] == Prop) {
                // At depth 5 the element is the property itself, {DAV:}displayname say, and its
                // text and child hrefs are gathered fresh.
                m_property = name;
                m_propertyText.clear();
                m_propertyHrefs.clear();
            } else if (m_depth == 6 && path[3] == Prop) {
                // Children of resourcetype, such as {DAV:}collection or a CalDAV calendar element,
                // are the resource's types.
                if (m_property == ResourceType)
                    m_propstatTypes.append(name);
                m_elementText.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters: {
            const QStringView text = m_xml.text();
            // Text directly inside a property goes to its own buffer. Any other text at depth 2 or
            // deeper goes to the shared buffer, which is cleared at each element start whose text
            // is used.
            if (m_depth == 5 && path[3] == Prop) {
                m_propertyText += text;
                // With mostText at 64 Ki, a property of 65537 characters fails, even when it is
                // split over several add() calls.
                if (m_propertyText.size() > m_mostText)
                    return fail(QStringLiteral("the property %1 is too long").arg(m_property));
            } else if (m_depth >= 2) {
                m_elementText += text;
                if (m_elementText.size() > m_mostText)
                    return fail(QStringLiteral("an element of the answer is too long"));
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            // The closing element is popped first, so `path` holds only its ancestors and `depth`
            // keeps the closed element's own depth.
            const QString name = path.takeLast();
            const int depth = m_depth;
            m_depth = int(path.size());
            // A href inside a property, as in current-user-principal, is kept trimmed. A property
            // may hold several.
            if (depth == 6 && path[3] == Prop && name == Href) {
                m_propertyHrefs.append(m_elementText.trimmed());
            } else if (depth == 5 && path[2] == Propstat && path[3] == Prop) {
                // These go into the propstat only. They reach the response once its status is
                // known.
                m_propstatProperties.append(name);
                m_propstatTexts.append({name, m_propertyText});
                if (!m_propertyHrefs.isEmpty())
                    m_propstatHrefs.append({name, m_propertyHrefs});
            } else if (depth == 4 && path[2] == Propstat && name == Status) {
                m_statusText = m_elementText;
            } else if (depth == 3 && path[1] == Response) {
                if (name == Href) {
                    m_response.href = m_elementText.trimmed();
                } else if (name == Status) {
                    m_response.status = statusCode(m_elementText);
                } else if (name == Propstat) {
                    const int code = statusCode(m_statusText);
                    // Only a 2xx propstat adds its properties to the response. One with 404, say,
                    // lists them as missing instead.
                    if (code >= 200 && code < 300) {
                        for (const auto &[property, text] : std::as_const(m_propstatTexts))
                            m_response.texts.insert(property, text);
                        for (const auto &[property, hrefs] : std::as_const(m_propstatHrefs))
                            m_response.hrefs.insert(property, hrefs);
                        m_response.resourceTypes += m_propstatTypes;
                        // Without a response-level status, the response takes the code of its
                        // first 2xx propstat.
                        if (m_response.status == 0)
                            m_response.status = code;
                    } else {
                        m_response.missing += m_propstatProperties;
                    }
                }
            } else if (depth == 2 && name == Response) {
                ++m_count;
                // The callback gets each response as it closes, so a long listing is never held
                // whole.
                m_take(m_response);
            } else if (depth == 2 && name == SyncToken) {
                m_syncToken = m_elementText.trimmed();
            }
            break;
        }
        default:
            break;
        }
    }
    // Running out of bytes is a premature end, not a failure here, because the next add()
    // continues. finish() decides whether the end came too early.
    if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(QStringLiteral("the answer is no XML that can be read: %1").arg(m_xml.errorString()));
    return true;
}

} // namespace Multistatus
