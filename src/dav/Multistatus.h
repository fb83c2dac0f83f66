#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <functional>

// A WebDAV multistatus answer (RFC 4918, with CalDAV's and CardDAV's properties), read as a stream: each response is
// handed on as soon as it is whole, so that a listing of a large address book is never held whole.
namespace Multistatus {

struct Response
{
    QString href; // as the server wrote it, percent-encoded
    int status = 0; // the response's own status, or its first propstat's with a 200
    QStringList resourceTypes; // "{DAV:}collection", "{urn:ietf:params:xml:ns:caldav}calendar", ...
    QHash<QString, QString> texts; // a property's text by its "{namespace}name"
    QHash<QString, QStringList> hrefs; // the hrefs a property holds (current-user-principal, calendar-home-set, ...)
    QStringList missing; // properties the server answered with 404

    QString text(const QString &property) const { return texts.value(property); }
    QString firstHref(const QString &property) const { return hrefs.value(property).value(0); }
    bool isA(const QString &type) const { return resourceTypes.contains(type); }
};

constexpr auto Dav = "{DAV:}";
constexpr auto CalDav = "{urn:ietf:params:xml:ns:caldav}";
constexpr auto CardDav = "{urn:ietf:params:xml:ns:carddav}";
QString dav(const char *name);
QString caldav(const char *name);
QString carddav(const char *name);

class Reader
{
public:
    // `take` gets each response; a property's text longer than `mostText` bytes makes the reading fail.
    Reader(std::function<void(const Response &)> take, qsizetype mostText);

    // Reads on with the next bytes of the answer; false, with `error`, when the answer is no multistatus, is not
    // XML, or holds too long a text.
    bool add(QByteArrayView bytes);
    // After the last bytes: false when the answer ended early.
    bool finish();

    QString error() const { return m_error; }
    QString syncToken() const { return m_syncToken; } // the multistatus's own sync-token, when it has one
    qsizetype responses() const { return m_count; }

private:
    bool read();
    bool fail(const QString &why);

    std::function<void(const Response &)> m_take;
    qsizetype m_mostText;
    QXmlStreamReader m_xml;
    QString m_error;
    QString m_syncToken;
    qsizetype m_count = 0;
    // Where the reading stands: the names of the elements open, outermost first.
    QStringList m_path;
    int m_depth = 0;
    bool m_started = false;
    Response m_response;
    QString m_property; // the property being read, inside a propstat's prop
    int m_propertyDepth = 0;
    QString m_propertyText;
    QStringList m_propertyHrefs;
    QStringList m_propstatProperties; // those of the propstat being read
    QList<std::pair<QString, QString>> m_propstatTexts;
    QList<std::pair<QString, QStringList>> m_propstatHrefs;
    QStringList m_propstatTypes;
    QString m_statusText;
    QString m_element; // the element whose text is read (href, status, sync-token)
    QString m_elementText;
};

// The status code of "HTTP/1.1 404 Not Found", or 0.
int statusCode(QStringView line);

} // namespace Multistatus
