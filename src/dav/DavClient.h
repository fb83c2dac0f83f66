#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

// One answer of a calendar or address book server, or why none came.
struct DavAnswer
{
    enum class Failure {
        None, // an answer came: see `status`
        Insecure, // plain http to a host that is not this machine, not allowed at set-up
        Unreachable, // no connection: the system's reason in `error`
        TimedOut, // no connection, no progress or no end within the limits
        TooLarge, // more bytes than the limit
        Certificate, // a certificate the system does not trust: its fingerprint in `fingerprint`
        Password, // no password to give, or the one given was refused
        Redirected, // sent to another origin
        Stopped, // the caller's stream refused what came, or the caller stopped the client
    };
    Failure failure = Failure::None;
    int status = 0;
    QByteArray body; // unless it was streamed
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QString error; // a sentence naming the server and what to do, when `failure` is not None
    QString fingerprint; // SHA-256 of the certificate refused, 64 hex digits in pairs with colons

    QByteArray header(const QByteArray &lowerCaseName) const;
    bool answered() const { return failure == Failure::None; }
};

// How long a request may take and how much it may bring: a connection within `connectMs`, progress every `idleMs`,
// the whole within `overallMs`, and at most `mostBytes`.
struct DavLimits
{
    int connectMs = 15000;
    int idleMs = 30000;
    int overallMs = 120000;
    qint64 mostBytes = qint64(1) << 20;
};

// Requests to the user's server, made one at a time and waited for with limits of their own: a connection within
// 15 s, progress every 30 s, the whole within its overall limit, and no more bytes than its limit. Credentials go
// only to the set-up's origin and only once it asks for them (Basic in UTF-8, RFC 7617; Digest through Qt), and a
// refusal of them is answered once a run. Redirects are never followed by Qt: `sendFollowing` repeats the request
// itself, within the origin. Certificates are checked as the system checks them, a CA file added, or one
// certificate trusted by its fingerprint, and only that certificate's own errors ignored.
//
// Runs a local event loop while it waits: call it from a thread of its own where a window must not wait.
class DavClient
{
public:
    struct Options
    {
        QUrl origin; // scheme, host and port the credentials belong to
        QString user;
        // The password, asked for when the origin first asks for credentials; nothing, with its reason, when there
        // is none to give (a keyring that is locked, a command that failed).
        std::function<std::optional<QString>(QString &reason)> password;
        QString caFile;
        QString fingerprint; // 64 hex digits, as normalFingerprint gives it
        bool allowHttp = false;
        // Set from another thread to stop the request under way and every later one: a program that ends does not
        // wait out a slow server.
        const std::atomic_bool *cancel = nullptr;
    };
    using Limits = DavLimits;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    explicit DavClient(Options options);

    // `stream`, when given, takes the body of a success (2xx) as it comes (a listing read as a stream); false from it
    // stops the request. Any other answer's body is in the answer.
    DavAnswer send(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const Headers &headers = {},
                   const Limits &limits = {}, const std::function<bool(QByteArrayView)> &stream = {});
    // The same, following redirects to the same origin by repeating the request there.
    DavAnswer sendFollowing(const QByteArray &method, QUrl &url, const QByteArray &body = {},
                            const Headers &headers = {}, const Limits &limits = {});

    // How many requests went out, redirects and a repeat with credentials included.
    int requests() const { return m_requests; }

    static bool isLoopback(const QString &host);
    // The origin of `url` (scheme, host and port) as a server's address: its root.
    static QUrl originOf(const QUrl &url);
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // The server's name as the messages give it: host, and port when it is not the scheme's own.
    static QString serverName(const QUrl &url);

private:
    DavAnswer sendOnce(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                       const Limits &limits, const std::function<bool(QByteArrayView)> &stream);

    QNetworkAccessManager m_network;
    Options m_options;
    std::optional<QString> m_password; // once asked for
    bool m_credentialsGiven = false; // the origin asked in this run, and got them
    enum class Scheme { Basic, Digest };
    Scheme m_scheme = Scheme::Basic;
    bool m_digestGiven = false; // Qt was given them for a Digest challenge
    int m_requests = 0;
};
