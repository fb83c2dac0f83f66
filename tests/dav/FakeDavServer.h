#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// A scripted HTTP server on loopback for what a real server cannot be made to do on cue: send a request elsewhere,
// trickle its answer, cut a listing short. Runs on the test's thread, which the client's own event loop serves
// while it waits.
class FakeDavServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // as sent, percent-encoded
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int trickleMs = 0; // one byte of the body each trickleMs, when not 0
    };
    using Handler = std::function<Response(const Request &)>;

    explicit FakeDavServer(Handler handler);

    QUrl url(const QString &path = QStringLiteral("/")) const;
    const QList<Request> &requests() const { return m_requests; }
    int connections() const { return m_connections; }

    // A multistatus answer of `responses` (each a <D:response> element's content).
    static Response multistatus(const QList<QByteArray> &responses, const QByteArray &syncToken = {});

private:
    void serve(QTcpSocket *socket);

    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending; // bytes of a request not whole yet
    int m_connections = 0;
    QTcpServer m_server; // last: its sockets, which it owns, tell the members above of their end
};
