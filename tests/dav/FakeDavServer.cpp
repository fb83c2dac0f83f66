/*
 * Serves scripted HTTP answers on a loopback port. Bytes from each connection collect per socket
 * in m_pending until a header block and its Content-Length body are whole. Each whole request is
 * then recorded in m_requests and handed to the handler, and the handler's Response is written
 * back, either at once or one byte per timer tick. The constructor counts connections and wires
 * each socket's readyRead to serve and its disconnect to dropping that socket's buffer;
 * multistatus builds a 207 XML body for handlers to return.
 */
#include "dav/FakeDavServer.h"

#include <QTcpSocket>
#include <QTimer>

FakeDavServer::FakeDavServer(Handler handler)
    : m_handler(std::move(handler))
{
    // No port is given, so the system picks a free one; url reads it back through serverPort.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting sockets, so the loop drains them
        // all.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The socket's buffer goes with it, and deleteLater defers the delete until
                // control is back in the event loop rather than inside the socket's own signal.
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QUrl FakeDavServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

FakeDavServer::Response FakeDavServer::multistatus(const QList<QByteArray> &responses, const QByteArray &syncToken)
{
    Response response;
    response.status = 207;
    response.headers.append({QByteArray("Content-Type"), QByteArray("application/xml; charset=utf-8")});
    // The root declares the D, C and A prefixes, so each response fragment can use them without
    // declaring its own.
    response.body = R"(<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:" )"
                    R"(xmlns:C="urn:ietf:params:xml:ns:caldav" xmlns:A="urn:ietf:params:xml:ns:carddav">)";
    for (const QByteArray &one : responses)
        response.body += "<D:response>" + one + "</D:response>";
    // The token follows the responses, and an empty token writes no element at all.
    if (!syncToken.isEmpty())
        response.body += "<D:sync-token>" + syncToken + "</D:sync-token>";
    response.body += "</D:multistatus>";
    return response;
}

void FakeDavServer::serve(QTcpSocket *socket)
{
    // operator[] makes an empty buffer the first time a socket is served; the reference stays
    // valid through the loop.
    QByteArray &pending = m_pending[socket];
    pending += socket->readAll();
    // One read can bring several requests, so the loop serves each whole one before waiting for
    // more bytes.
    for (;;) {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        // Lines are split on LF only; the CR left at each line's end goes with trimmed().
        const QList<QByteArray> lines = pending.left(end).split('\n');
        // "PROPFIND /a/ HTTP/1.1" gives method PROPFIND and path /a/; a missing part comes out
        // empty.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // With no Content-Length header, or one that is not a number, the length is 0.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With the blank line found at 100 and a length of 20, 124 bytes must be buffered; with
        // fewer, the buffer is kept for the next readyRead.
        if (pending.size() < end + 4 + length)
            return;
        request.body = pending.mid(end + 4, length);
        pending.remove(0, end + 4 + length);
        m_requests.append(request);
        const Response response = m_handler(request);
        // The reason phrase is "Status" whatever the code.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        // The length counts the whole body even when it is trickled, so the client keeps waiting
        // for every byte.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        socket->write(head);
        if (response.trickleMs == 0) {
            socket->write(response.body);
            continue;
        }
        // A byte at a time: progress that never ends.
        auto *timer = new QTimer(socket);
        // The counter is shared, so every copy of the lambda advances the same position.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
            if (*sent >= body.size())
                return timer->stop();
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.trickleMs);
        // Bytes of a further request still in the buffer are served only when more data arrives on
        // this socket.
        return;
    }
}
