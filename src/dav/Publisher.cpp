/*
 * Brings a CalDAV calendar in line with a folder's records. A `Run` first learns what the server
 * holds: a full calendar-query listing when there is no sync token, otherwise a sync-collection
 * report on top of the saved state, followed by a multiget for paths it did not know. It then
 * matches these against the records by UID and digest. Events are sent with PUT under
 * If-None-Match or If-Match preconditions. Almanook events whose records are gone are deleted only
 * after every PUT has succeeded. The state is saved at the end even when something failed. Every
 * href from a listing or from the state goes through `memberPath`, so only direct members of the
 * set-up calendar are ever written or deleted.
 */
#include "dav/Publisher.h"

#include "dav/CalendarObjects.h"
#include "dav/DavLog.h"
#include "dav/Discovery.h"
#include "dav/Multistatus.h"
#include "dav/PublishState.h"
#include "duerule/CalendarExport.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace Publisher {

namespace {

const DavClient::Headers Depth0 {{"Depth", "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
const DavClient::Headers Depth1 {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}};

// Limits of the answers: a calendar object, a listing.
constexpr qint64 LargestObject = qint64(1) << 20;
constexpr qint64 LargestListing = qint64(256) << 20;

DavClient::Limits listingLimits()
{
    // A calendar of a few hundred events is listed in seconds: the usual two minutes of a request, with more bytes.
    DavClient::Limits limits;
    // Only the byte limit is raised; the other limits keep DavClient's defaults.
    limits.mostBytes = LargestListing;
    return limits;
}

// An event on the server, by the path of its resource.
struct ServerEvent
{
    QString href; // the path, decoded
    QByteArray etag;
    QString uid; // empty until read
};

class Run
{
public:
    Run(DavClient &client, const ServerSettings &settings, const QString &folder, const Progress &progress)
        : m_client(client)
        , m_settings(settings)
        , m_folder(folder)
        , m_progress(progress)
        , m_state(PublishState::load(folder))
    {
        // A state saved for another calendar is dropped: with no token and no events, the next
        // listing is a full one.
        if (m_state.calendar != settings.calendar)
            m_state = PublishState {settings.calendar, {}, {}};
    }

    Result publish(const QList<CalendarObjects::Object> &objects);
    std::optional<QStringList> foreignEvents(QString &error);

private:
    // The path of a resource named by the server, when it is a resource of the set-up calendar itself: never one
    // of another collection or another server, whatever a listing or the saved state names.
    std::optional<QString> memberPath(const QString &href) const
    {
        // Relative hrefs are resolved against the calendar URL and dot segments are removed. The
        // checks below use the fully decoded path, so an encoded slash counts as a slash. With the
        // calendar at "/cal/": "/cal/a.ics" passes; "/cal/" fails because it is the collection
        // itself; "/cal/x/a.ics" fails because of the nested slash; "/other/a.ics" fails because
        // of the prefix.
        const QUrl url = m_settings.calendar.resolved(QUrl(href)).adjusted(QUrl::NormalizePathSegments);
        if (!DavClient::sameOrigin(url, m_settings.calendar))
            return std::nullopt;
        QString folder = m_settings.calendar.path(QUrl::FullyDecoded);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(folder) || path.size() == folder.size()
            || path.indexOf(QLatin1Char('/'), folder.size()) >= 0 || path.endsWith(QLatin1String("/.."))
            || path.sliced(folder.size()) == QLatin1String(".."))
            return std::nullopt;
        return path;
    }
    QString collectionPath() const { return m_settings.calendar.path(QUrl::FullyDecoded); }
    QUrl urlOf(const QString &path) const
    {
        QUrl url = m_settings.calendar;
        // Keeps the calendar's scheme, host and port, and takes the path in decoded form.
        url.setPath(path, QUrl::DecodedMode);
        return url;
    }
    bool fail(const QString &error)
    {
        // The first error is kept and later ones only mark the run Failed; returning false lets
        // callers write `return fail(...)`.
        if (m_result.error.isEmpty())
            m_result.error = error;
        m_result.status = Result::Failed;
        return false;
    }
    bool failAnswer(const DavAnswer &answer, const QString &what)
    {
        // An unanswered request carries the transport's own message; 404, 409 and 410 are read as
        // the calendar itself being gone.
        if (!answer.answered())
            return fail(answer.error);
        if (answer.status == 404 || answer.status == 409 || answer.status == 410)
            return fail(QStringLiteral("The calendar %1 is gone from %2: run almanook_remind --caldav-setup again to "
                                       "make it anew.")
                            .arg(m_settings.calendar.path(), DavClient::serverName(m_settings.calendar)));
        if (answer.status == 507)
            return fail(QStringLiteral("%1 has no room left for the calendar: make room there, then publish again.")
                            .arg(DavClient::serverName(m_settings.calendar)));
        return fail(QStringLiteral("%1 answered %2 to %3.")
                        .arg(DavClient::serverName(m_settings.calendar))
                        .arg(answer.status)
                        .arg(what));
    }
    bool listAll();
    bool listChanges();
    bool readUids(const QStringList &paths);
    bool put(const CalendarObjects::Object &object, const QString &path, const QByteArray &etag, bool fresh);
    bool remove(const QString &uid, const ServerEvent &event);
    QByteArray etagOf(const QString &path);
    QString named(const CalendarObjects::Object &object) const
    {
        return QStringLiteral("%1 (%2)").arg(object.summary, object.start);
    }

    DavClient &m_client;
    const ServerSettings &m_settings;
    QString m_folder;
    const Progress &m_progress;
    PublishState m_state;
    QHash<QString, ServerEvent> m_server; // by path
    Result m_result;
};

bool Run::listAll()
{
    // The token first: what changes while the events are read is seen by the next publication.
    const DavAnswer token
        = m_client.send("PROPFIND", m_settings.calendar, Discovery::propfind("<D:sync-token/>"), Depth0);
    if (!token.answered() || token.status != 207)
        return failAnswer(token, QStringLiteral("a look at the calendar"));
    Multistatus::Reader tokenReader(
        [&](const Multistatus::Response &response) {
            // Comes from the response's sync-token property. When the server has none it is left
            // empty, and the next publication lists everything again.
            m_state.syncToken = response.text(Multistatus::dav("sync-token")).trimmed();
        },
        64 * 1024);
    // The whole body is read in one call and `finish` is not called: a body that cannot be read
    // simply leaves the token as it was set.
    tokenReader.add(token.body);
    // Any entries seeded by `listChanges` are dropped here, because the full listing replaces
    // them.
    m_server.clear();
    const QByteArray query
        = R"(<?xml version="1.0" encoding="utf-8"?><C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">)"
          R"(<D:prop><D:getetag/><C:calendar-data/></D:prop><C:filter><C:comp-filter name="VCALENDAR">)"
          R"(<C:comp-filter name="VEVENT"/></C:comp-filter></C:filter></C:calendar-query>)";
    Multistatus::Reader reader(
        [&](const Multistatus::Response &response) {
            const std::optional<QString> path = memberPath(response.href);
            // Failed responses and hrefs outside the calendar are skipped, so they are neither
            // written nor deleted.
            if (response.status < 200 || response.status >= 300 || !path)
                return;
            ServerEvent event {*path, response.text(Multistatus::dav("getetag")).toUtf8(),
                               CalendarObjects::uidOf(response.text(Multistatus::caldav("calendar-data")).toUtf8())};
            m_server.insert(event.href, event);
        },
        LargestObject);
    // The body is parsed as it arrives; a reader error makes the chunk callback return false,
    // which stops the transfer with Failure::Stopped.
    const DavAnswer answer = m_client.send("REPORT", m_settings.calendar, query, Depth1, listingLimits(),
                                           [&](QByteArrayView chunk) { return reader.add(chunk); });
    // Covers both a reader error that stopped the transfer and a complete 207 whose XML ended
    // early.
    if ((answer.failure == DavAnswer::Failure::Stopped && !reader.error().isEmpty())
        || (answer.answered() && answer.status == 207 && !reader.finish()))
        return fail(QStringLiteral("%1 listed the calendar's events in a way that cannot be read: %2")
                        .arg(DavClient::serverName(m_settings.calendar), reader.error()));
    if (!answer.answered() || answer.status != 207)
        return failAnswer(answer, QStringLiteral("the listing of the calendar"));
    return true;
}

bool Run::listChanges()
{
    // What the last publication saw, with what changed since.
    m_server.clear();
    // An event the server refused was never stored: it is not there to change or delete.
    for (auto it = m_state.events.begin(); it != m_state.events.end(); ++it) {
        // Requires the stored href to be a normalised member path already; a refused entry, or one
        // pointing elsewhere, is left out.
        if (it->refused.isEmpty() && memberPath(it->href) == it->href)
            m_server.insert(it->href, ServerEvent {it->href, it->etag, it.key()});
    }
    // The token is escaped into the XML. This report is sent with Depth 0 and asks for ETags only;
    // UIDs of new paths come later from the multiget.
    const QByteArray report
        = R"(<?xml version="1.0" encoding="utf-8"?><D:sync-collection xmlns:D="DAV:"><D:sync-token>)"
        + m_state.syncToken.toHtmlEscaped().toUtf8()
        + R"(</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>)";
    QStringList unknown;
    Multistatus::Reader reader(
        [&](const Multistatus::Response &response) {
            const std::optional<QString> member = memberPath(response.href);
            if (!member)
                return;
            const QString &path = *member;
            // A 404 in a sync report means the resource was deleted since the token.
            if (response.status == 404) {
                m_server.remove(path);
                return;
            }
            const QByteArray etag = response.text(Multistatus::dav("getetag")).toUtf8();
            auto known = m_server.find(path);
            // A path the state did not know gets an empty UID until `readUids` fills it in.
            if (known == m_server.end()) {
                m_server.insert(path, ServerEvent {path, etag, {}});
                unknown.append(path);
            } else {
                known->etag = etag;
            }
        },
        LargestObject);
    const DavAnswer answer = m_client.send("REPORT", m_settings.calendar, report, Depth0, listingLimits(),
                                           [&](QByteArrayView chunk) { return reader.add(chunk); });
    // Only 404 and 410 mean the calendar is gone; any other refusal, such as a 403 for an unknown
    // token, falls back to a full listing.
    if (answer.answered() && answer.status != 207) {
        // A token the server no longer knows (Radicale: 403 valid-sync-token), or no sync at all: the full listing.
        if (answer.status == 404 || answer.status == 410)
            return failAnswer(answer, QStringLiteral("the changes of the calendar"));
        qCInfo(lcDav) << "the sync token was refused with" << answer.status << ": listing every event";
        // Cleared so that a listing that fails does not leave the refused token in the saved
        // state.
        m_state.syncToken.clear();
        return listAll();
    }
    if ((answer.failure == DavAnswer::Failure::Stopped && !reader.error().isEmpty())
        || (answer.answered() && !reader.finish()))
        return fail(QStringLiteral("%1 listed the calendar's changes in a way that cannot be read: %2")
                        .arg(DavClient::serverName(m_settings.calendar), reader.error()));
    if (!answer.answered())
        return fail(answer.error);
    // A report without a new token keeps the old one.
    if (!reader.syncToken().isEmpty())
        m_state.syncToken = reader.syncToken();
    return readUids(unknown);
}

bool Run::readUids(const QStringList &paths)
{
    // Nothing new means no request at all.
    if (paths.isEmpty())
        return true;
    QByteArray multiget
        = R"(<?xml version="1.0" encoding="utf-8"?><C:calendar-multiget xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">)"
          R"(<D:prop><D:getetag/><C:calendar-data/></D:prop>)";
    for (const QString &path : paths)
        multiget += "<D:href>" + urlOf(path).path(QUrl::FullyEncoded).toHtmlEscaped().toUtf8() + "</D:href>";
    multiget += "</C:calendar-multiget>";
    Multistatus::Reader reader(
        [&](const Multistatus::Response &response) {
            // Only paths already in `m_server` are updated; an href the server adds of its own
            // accord, or one outside the calendar, maps to no entry and is ignored.
            auto known = m_server.find(memberPath(response.href).value_or(QString()));
            if (known == m_server.end() || response.status < 200 || response.status >= 300)
                return;
            known->uid = CalendarObjects::uidOf(response.text(Multistatus::caldav("calendar-data")).toUtf8());
            known->etag = response.text(Multistatus::dav("getetag")).toUtf8();
        },
        LargestObject);
    const DavAnswer answer = m_client.send("REPORT", m_settings.calendar, multiget, Depth1, listingLimits(),
                                           [&](QByteArrayView chunk) { return reader.add(chunk); });
    if (!answer.answered() || answer.status != 207 || !reader.finish())
        return failAnswer(answer, QStringLiteral("the reading of new events"));
    return true;
}

QByteArray Run::etagOf(const QString &path)
{
    // Returns an empty ETag when the request fails, the answer is not 207, or it holds no getetag;
    // errors of the reader are ignored.
    const DavAnswer answer = m_client.send("PROPFIND", urlOf(path), Discovery::propfind("<D:getetag/>"), Depth0);
    QByteArray etag;
    Multistatus::Reader reader(
        [&](const Multistatus::Response &r) { etag = r.text(Multistatus::dav("getetag")).toUtf8(); }, 64 * 1024);
    if (answer.answered() && answer.status == 207)
        reader.add(answer.body);
    return etag;
}

bool Run::put(const CalendarObjects::Object &object, const QString &path, const QByteArray &etag, bool fresh)
{
    // At most two tries: the second happens only after a 412 on the first, using the ETag read
    // again in between.
    QByteArray match = etag;
    for (int attempt = 0; attempt < 2; ++attempt) {
        DavClient::Headers headers {{"Content-Type", "text/calendar; charset=utf-8"}};
        // A new resource must not overwrite anything that is already there; an existing one must
        // still match the ETag the listing gave.
        if (fresh)
            headers.append({QByteArray("If-None-Match"), QByteArray("*")});
        else
            headers.append({QByteArray("If-Match"), match});
        const DavAnswer answer = m_client.send("PUT", urlOf(path), object.text, headers);
        if (!answer.answered())
            return fail(answer.error);
        // Every answered PUT counts, refused ones included.
        ++m_result.writes;
        const int status = answer.status;
        if (status == 200 || status == 201 || status == 204) {
            QByteArray saved = answer.header("etag");
            // Without an ETag, the next publication would take its own write for an edit on the server.
            if (saved.isEmpty())
                saved = etagOf(path);
            // Records the path, ETag and digest, and clears any earlier refusal.
            m_state.events.insert(object.uid, PublishState::Event {path, saved, object.digest, {}});
            return true;
        }
        if (status == 412 && attempt == 0) {
            // Changed meanwhile, or there already: read again, and taken over only when it is Almanook's.
            m_server.insert(path, ServerEvent {path, {}, {}});
            if (!readUids({path}))
                return false;
            const ServerEvent now = m_server.value(path);
            // A UID that differs, or is empty because the text could not be read, belongs to
            // another program: this is a note, not a failure.
            if (now.uid != object.uid) {
                m_result.notes.append(QStringLiteral("The calendar holds a resource of another program where the "
                                                     "event of %1 would go; it is left as it is.")
                                          .arg(named(object)));
                return true;
            }
            fresh = false;
            match = now.etag;
            continue;
        }
        // CalDAV's no-uid-conflict precondition: another resource of the calendar already holds
        // this UID.
        if (status == 409 && answer.body.contains("no-uid-conflict")) {
            m_result.notes.append(QStringLiteral("Another resource of the calendar holds the event of %1 (a copy "
                                                 "imported on another device, say); it is left as it is.")
                                      .arg(named(object)));
            return true;
        }
        if (status == 400 || status == 403 || status == 413 || status == 415 || status == 422) {
            // Stores the status with the digest and no ETag; `publish` skips this text until its
            // digest changes, and `listChanges` leaves the entry out.
            m_state.events.insert(object.uid, PublishState::Event {path, {}, object.digest, QString::number(status)});
            m_result.notes.append(QStringLiteral("%1 refused the event of %2 (HTTP %3); it is sent again once the "
                                                 "record changes.")
                                      .arg(DavClient::serverName(m_settings.calendar), named(object))
                                      .arg(status));
            return true;
        }
        return failAnswer(answer, QStringLiteral("the event of %1").arg(named(object)));
    }
    return true;
}

bool Run::remove(const QString &uid, const ServerEvent &event)
{
    // With no known ETag, "*" deletes whatever is at the path.
    const DavAnswer answer
        = m_client.send("DELETE", urlOf(event.href), {}, {{"If-Match", event.etag.isEmpty() ? "*" : event.etag}});
    if (!answer.answered())
        return fail(answer.error);
    ++m_result.writes;
    // A 412 keeps the state entry and is not a failure, so the deletion is tried again next time.
    if (answer.status == 412) {
        qCInfo(lcDav) << "an event to delete changed meanwhile; deleted at the next publication:" << uid;
        return true;
    }
    // A 404 counts as deleted: the resource is already gone.
    if (answer.status >= 300 && answer.status != 404)
        return failAnswer(answer, QStringLiteral("the deletion of an old event"));
    m_state.events.remove(uid);
    return true;
}

Result Run::publish(const QList<CalendarObjects::Object> &objects)
{
    // An empty token, as after a fresh state or a change of calendar, forces the full listing.
    const bool listed = m_state.syncToken.isEmpty() ? listAll() : listChanges();
    if (listed) {
        QHash<QString, ServerEvent> byUid;
        for (const ServerEvent &event : std::as_const(m_server)) {
            // Only Almanook's UIDs can be overwritten or deleted. When two paths hold the same
            // UID, the first one the hash yields is kept.
            if (CalendarObjects::isAlmanookUid(event.uid) && !byUid.contains(event.uid))
                byUid.insert(event.uid, event);
        }
        // What is to be written, decided first, so that the progress has its whole.
        struct Put
        {
            // Points into `objects`, which outlives this loop.
            const CalendarObjects::Object *object;
            QString path;
            QByteArray etag; // the server's, for If-Match; none for a new resource
            bool fresh;
        };
        QList<Put> puts;
        QSet<QString> ours;
        const QString folder = collectionPath();
        for (const CalendarObjects::Object &object : objects) {
            ours.insert(object.uid);
            const PublishState::Event known = m_state.events.value(object.uid);
            // For a UID the state never saw, `known` is default with an empty digest, so this
            // holds only when the object's digest is empty too.
            const bool sameText = known.digest == object.digest;
            if (!known.refused.isEmpty() && sameText) {
                m_result.notes.append(
                    QStringLiteral("%1 refused the event of %2 (HTTP %3); it is sent again once "
                                   "the record changes.")
                        .arg(DavClient::serverName(m_settings.calendar), named(object), known.refused));
                continue;
            }
            const auto there = byUid.constFind(object.uid);
            if (there != byUid.constEnd()) {
                // Nothing to do when the text, the path and a non-empty ETag all match what the
                // last publication left. If the stored ETag is empty it was never confirmed, so
                // the event is written again.
                if (sameText && known.href == there->href && known.etag == there->etag && !known.etag.isEmpty())
                    continue;
                // Same text but a different ETag means someone edited the event on the server: it
                // is overwritten with If-Match on the server's ETag.
                if (sameText && !known.etag.isEmpty() && known.etag != there->etag)
                    m_result.notes.append(QStringLiteral("The event of %1 was changed on the server, and is put "
                                                         "back as the records have it.")
                                              .arg(named(object)));
                puts.append({&object, there->href, there->etag, false});
                continue;
            }
            // A confirmed ETag in the state but nothing on the server means the event was deleted
            // there; it is created again.
            if (!known.etag.isEmpty() && sameText)
                m_result.notes.append(QStringLiteral("The event of %1 was deleted on the server, and is put back "
                                                     "as the records have it.")
                                          .arg(named(object)));
            // A new resource goes directly into the collection, named from the UID, with a
            // trailing slash added when the path lacks one.
            puts.append({&object,
                         (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
                             + CalendarObjects::resourceName(object.uid),
                         {},
                         true});
        }
        QList<std::pair<QString, ServerEvent>> removals;
        for (auto it = byUid.cbegin(); it != byUid.cend(); ++it) {
            // Almanook events on the server whose UIDs no longer come from the records.
            if (!ours.contains(it.key()))
                removals.append({it.key(), *it});
        }
        // Example: 3 puts and 2 removals give a total of 5, so the progress runs 1/5 to 5/5 when
        // nothing fails.
        const int total = int(puts.size() + removals.size());
        int done = 0;
        for (const Put &step : std::as_const(puts)) {
            // Stops at the first failure; notes from refusals and conflicts do not stop it.
            if (!put(*step.object, step.path, step.etag, step.fresh))
                break;
            if (m_progress)
                m_progress(++done, total);
        }
        // The events of records that are gone, once every event of the records is there.
        if (m_result.status == Result::Done) {
            for (const auto &[uid, event] : std::as_const(removals)) {
                if (!remove(uid, event))
                    break;
                if (m_progress)
                    m_progress(++done, total);
            }
        }
        if (m_result.status == Result::Done) {
            // What the state knew of that is gone from the server and from the records.
            for (auto it = m_state.events.begin(); it != m_state.events.end();) {
                // Drops what is in neither the records nor the server, such as a refused event
                // whose record is gone.
                if (!ours.contains(it.key()) && !byUid.contains(it.key()))
                    it = m_state.events.erase(it);
                else
                    ++it;
            }
        }
    }
    // Saved even after a failure, so the writes that did succeed are remembered; an error while
    // saving becomes a note, not a failure.
    if (const QString error = m_state.save(m_folder); !error.isEmpty())
        m_result.notes.append(error);
    m_result.requests = m_client.requests();
    return m_result;
}

std::optional<QStringList> Run::foreignEvents(QString &error)
{
    // Every calendar object, whatever it holds: a task the user keeps there is theirs too.
    const QByteArray query
        = R"(<?xml version="1.0" encoding="utf-8"?><C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">)"
          R"(<D:prop><C:calendar-data/></D:prop><C:filter><C:comp-filter name="VCALENDAR"/></C:filter>)"
          R"(</C:calendar-query>)";
    QStringList foreign;
    Multistatus::Reader reader(
        [&](const Multistatus::Response &response) {
            // The href is checked before the UID is read, so the second `memberPath` call below
            // always has a value.
            if (response.status < 200 || response.status >= 300 || !memberPath(response.href))
                return;
            const QString uid = CalendarObjects::uidOf(response.text(Multistatus::caldav("calendar-data")).toUtf8());
            // Events with an empty UID count as foreign too.
            if (!CalendarObjects::isAlmanookUid(uid))
                foreign.append(*memberPath(response.href));
        },
        LargestObject);
    const DavAnswer answer = m_client.send("REPORT", m_settings.calendar, query, Depth1, listingLimits(),
                                           [&](QByteArrayView chunk) { return reader.add(chunk); });
    if ((answer.failure == DavAnswer::Failure::Stopped && !reader.error().isEmpty())
        || (answer.answered() && answer.status == 207 && !reader.finish())) {
        error = QStringLiteral("%1 listed the calendar's events in a way that cannot be read: %2")
                    .arg(DavClient::serverName(m_settings.calendar), reader.error());
        return std::nullopt;
    }
    if (!answer.answered() || answer.status != 207) {
        // An unanswered request carries the transport's message; an answer other than 207 is
        // reported with its status.
        error = answer.answered() ? QStringLiteral("%1 answered %2 to the listing of the calendar.")
                                        .arg(DavClient::serverName(m_settings.calendar))
                                        .arg(answer.status)
                                  : answer.error;
        return std::nullopt;
    }
    return foreign;
}

} // namespace

std::optional<QStringList> foreignEvents(DavClient &client, const ServerSettings &settings, QString &error)
{
    // An empty folder and no progress: `foreignEvents` only lists, and neither uses nor saves the
    // loaded state.
    Run run(client, settings, QString(), {});
    return run.foreignEvents(error);
}

Result publish(DavClient &client, const ServerSettings &settings, const QString &folder, QDate today,
               const QString &version, const Progress &progress)
{
    CalendarExport::Calendar calendar;
    try {
        // Reading the records can throw StoreError, which becomes a Failed result with nothing
        // sent.
        calendar = CalendarExport::ofFolder(folder, today, version);
    } catch (const StoreError &error) {
        Result result;
        result.status = Result::Failed;
        result.error = error.message();
        return result;
    }
    Run run(client, settings, folder, progress);
    Result result = run.publish(CalendarObjects::fromCalendar(calendar.text));
    // Notes from the export come before those of the publication.
    result.notes = calendar.notes + result.notes;
    return result;
}

} // namespace Publisher
