/*
 * Sends WebDAV requests one at a time and waits for each in a local event loop. Timers bound the
 * connecting, the silences and the whole request; a byte limit bounds the answer; and a cancel
 * flag is polled every 100 ms. send wraps sendOnce with the password step: the origin's first 401
 * gets the password, picks Basic or Digest from the challenge and sends again, and a later 401 is
 * reported as a wrong password. sendFollowing wraps send to follow redirects within one origin. A
 * certificate that fails verification is taken only when its SHA-256 matches the configured
 * fingerprint.
 */
#include "dav/DavClient.h"

#include "dav/DavLog.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace {

int portOf(const QUrl &url)
{
    // A URL with no port gets its scheme's default, so sameOrigin treats an https address without
    // a port and one with port 443 as equal.
    return url.port(url.scheme() == QLatin1String("http") ? 80 : 443);
}

QString fingerprintOf(const QSslCertificate &certificate)
{
    // Upper-case hex pairs joined by colons: the 32 bytes of the digest give 95 characters.
    const QByteArray hex = certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i < hex.size(); i += 2)
        pairs.append(QString::fromLatin1(hex.sliced(i, 2)));
    return pairs.join(QLatin1Char(':'));
}

} // namespace

QByteArray DavAnswer::header(const QByteArray &lowerCaseName) const
{
    // sendOnce stores header names in lower case, so the caller passes a lower-case name. The
    // first match wins; an absent header gives an empty array.
    for (const auto &[name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

DavClient::DavClient(Options options)
    : m_options(std::move(options))
{
    // Qt answers a challenge here before the reply's headers can be read, and would send Basic in Latin-1: it is
    // given the credentials only once a 401 showed that the origin asks for Digest alone (see send), and only once.
    QObject::connect(&m_network, &QNetworkAccessManager::authenticationRequired,
                     [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                         if (m_scheme != Scheme::Digest || m_digestGiven || !m_password
                             || !sameOrigin(reply->url(), m_options.origin))
                             return;
                         // A second challenge is not answered, so a wrong Digest password ends the
                         // reply with its 401 and Qt does not ask again.
                         m_digestGiven = true;
                         authenticator->setUser(m_options.user);
                         authenticator->setPassword(*m_password);
                     });
}

bool DavClient::isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl DavClient::originOf(const QUrl &url)
{
    // Keeps scheme, host and port (-1 when the URL gives none); path, query and user info are
    // dropped and the path becomes "/".
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    origin.setPath(QStringLiteral("/"));
    return origin;
}

bool DavClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

QString DavClient::serverName(const QUrl &url)
{
    // The port is shown only when the URL names one.
    return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

DavAnswer DavClient::send(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                          const Limits &limits, const std::function<bool(QByteArrayView)> &stream)
{
    DavAnswer answer = sendOnce(method, url, body, headers, limits, stream);
    // A refusal of no credentials from the origin, answered once a run with the user's password.
    if (answer.answered() && answer.status == 401 && sameOrigin(url, m_options.origin) && !m_credentialsGiven) {
        QString reason;
        // Once had, the password is kept for every later request. The callback may set reason when
        // it gives no password.
        if (!m_password)
            m_password = m_options.password ? m_options.password(reason) : std::nullopt;
        if (!m_password) {
            answer.failure = DavAnswer::Failure::Password;
            answer.error = reason.isEmpty()
                ? QStringLiteral("%1 asks for a password, and there is none to give.").arg(serverName(url))
                : reason;
            return answer;
        }
        // Set before the request is sent again, so that attempt's own 401 falls to the check below
        // and is not asked about again.
        m_credentialsGiven = true;
        // Basic, in UTF-8 (RFC 7617), whenever the server offers it; Digest through Qt otherwise.
        const QByteArray challenge = answer.header("www-authenticate").toLower();
        // A challenge that offers both schemes gets Basic, which sendOnce sends itself; Digest
        // alone is left to the authenticationRequired handler.
        m_scheme = challenge.contains("digest") && !challenge.contains("basic") ? Scheme::Digest : Scheme::Basic;
        answer = sendOnce(method, url, body, headers, limits, stream);
    }
    // Only a 401 refuses the password: a 403 refuses the request of a user it knows (a sync token it forgot, an
    // event it does not take), which the caller answers.
    if (answer.answered() && answer.status == 401 && m_credentialsGiven && sameOrigin(url, m_options.origin)) {
        answer.failure = DavAnswer::Failure::Password;
        answer.error = QStringLiteral("%1 refused the password of %2: give the right one with --caldav-setup (or "
                                      "--password-command).")
                           .arg(serverName(url), m_options.user);
    }
    return answer;
}

DavAnswer DavClient::sendFollowing(const QByteArray &method, QUrl &url, const QByteArray &body, const Headers &headers,
                                   const Limits &limits)
{
    // Each hop is a full send with its own password step; the caller's url is changed to the
    // address that gave the final answer.
    for (int redirects = 0;; ++redirects) {
        DavAnswer answer = send(method, url, body, headers, limits);
        // 304 Not Modified is a 3xx with no location, so it is returned as an answer.
        if (!answer.answered() || answer.status < 300 || answer.status >= 400 || answer.status == 304)
            return answer;
        const QUrl next = url.resolved(QUrl(QString::fromUtf8(answer.header("location"))));
        // After five redirects the last 3xx is returned as it is; a missing or invalid location is
        // returned the same way.
        if (!next.isValid() || answer.header("location").isEmpty() || redirects == 5)
            return answer;
        // Only redirects within the origin are followed; one to another origin ends with
        // Redirected and the new server's name.
        if (!sameOrigin(next, url)) {
            answer.failure = DavAnswer::Failure::Redirected;
            answer.error = QStringLiteral("The server sends us to %1: set up with that address.").arg(serverName(next));
            return answer;
        }
        qCInfo(lcDav) << "redirected from" << url.path() << "to" << next.path();
        url = next;
    }
}

DavAnswer DavClient::sendOnce(const QByteArray &method, const QUrl &url, const QByteArray &body, const Headers &headers,
                              const Limits &limits, const std::function<bool(QByteArrayView)> &stream)
{
    DavAnswer answer;
    const QString server = serverName(url);
    // Plain http to a host that is not loopback needs allowHttp.
    if (url.scheme() == QLatin1String("http") && !isLoopback(url.host()) && !m_options.allowHttp) {
        answer.failure = DavAnswer::Failure::Insecure;
        answer.error = QStringLiteral("http to %1 would send the password unencrypted: use https, or --allow-http if "
                                      "this network is yours.")
                           .arg(server);
        return answer;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        answer.failure = DavAnswer::Failure::Unreachable;
        answer.error = QStringLiteral("%1 is no http or https address.").arg(url.toString());
        return answer;
    }
    // A cancel already set stops the request before it is sent.
    if (m_options.cancel && m_options.cancel->load()) {
        answer.failure = DavAnswer::Failure::Stopped;
        answer.error = QStringLiteral("The work with %1 was stopped.").arg(server);
        return answer;
    }
    QNetworkRequest request(url);
    // Manual redirects let sendFollowing check the origin. No cookies are saved and no cache is
    // read, so each answer comes from the server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Once a 401 chose Basic, every request to the origin carries the header from the start:
    // user:password in UTF-8, then base64.
    if (m_credentialsGiven && m_scheme == Scheme::Basic && m_password && sameOrigin(url, m_options.origin))
        request.setRawHeader("Authorization",
                             "Basic " + (m_options.user + QLatin1Char(':') + *m_password).toUtf8().toBase64());
    if (url.scheme() == QLatin1String("https")) {
        // The extra CA file is added to the system's certificates, not put in their place.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!m_options.caFile.isEmpty())
            tls.addCaCertificates(QSslCertificate::fromPath(m_options.caFile, QSsl::Pem));
        request.setSslConfiguration(tls);
    }

    ++m_requests;
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    // The nested loop blocks the caller but still delivers this reply's signals; user input waits
    // until it ends.
    QEventLoop loop;
    QTimer connecting, idle, overall;
    for (QTimer *timer : {&connecting, &idle, &overall})
        timer->setSingleShot(true);
    bool timedOut = false, tooLarge = false, stopped = false;
    QString refusedFingerprint;
    // Every limit ends the same way: its flag is set and the reply is aborted, which finishes it
    // and ends the loop.
    const auto giveUp = [&](bool &why) {
        why = true;
        reply->abort();
    };
    QObject::connect(&connecting, &QTimer::timeout, reply, [&] { giveUp(timedOut); });
    QObject::connect(&idle, &QTimer::timeout, reply, [&] { giveUp(timedOut); });
    QObject::connect(&overall, &QTimer::timeout, reply, [&] { giveUp(timedOut); });
    // Headers, upload progress and each chunk read stop the connecting timer and start the idle
    // wait again.
    const auto progress = [&] {
        connecting.stop();
        idle.start(limits.idleMs);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, progress);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, progress);
    qint64 got = 0;
    // Only a success is streamed: a refusal's body (an error element, say) is kept for the caller to look at.
    const auto streams = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return stream && status >= 200 && status < 300;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        progress();
        const QByteArray chunk = reply->readAll();
        got += chunk.size();
        // The count covers every byte, streamed or kept; once it passes mostBytes the chunk is not
        // used.
        if (got > limits.mostBytes)
            return giveUp(tooLarge);
        if (streams()) {
            // A consumer that returns false aborts the request as stopped.
            if (!stream(chunk))
                giveUp(stopped);
        } else {
            answer.body += chunk;
        }
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError> &errors) {
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        // The fingerprint is recorded even when the errors are then ignored; it is reported only
        // when no status arrived.
        refusedFingerprint = fingerprintOf(peer);
        // The configured fingerprint is compared as lower-case hex without colons, not in the form
        // that fingerprintOf shows.
        if (m_options.fingerprint.isEmpty()
            || QString::fromLatin1(peer.digest(QCryptographicHash::Sha256).toHex()) != m_options.fingerprint
            || !sameOrigin(url, m_options.origin))
            return;
        // Only the errors of the one certificate trusted by its fingerprint, and only those it may have.
        QList<QSslError> expected;
        for (const QSslError &error : errors) {
            // An error about any other certificate of the chain, or of a kind not listed, returns
            // before anything is ignored, so the handshake fails.
            if (error.certificate() != peer)
                return;
            switch (error.error()) {
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
            case QSslError::UnableToGetLocalIssuerCertificate:
            case QSslError::UnableToVerifyFirstCertificate:
            case QSslError::CertificateUntrusted:
            case QSslError::HostNameMismatch:
                expected.append(QSslError(error.error(), peer));
                break;
            default:
                return;
            }
        }
        // Only the listed kinds are ignored, each rebuilt against the peer certificate.
        reply->ignoreSslErrors(expected);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelled;
    if (m_options.cancel) {
        QObject::connect(&cancelled, &QTimer::timeout, reply, [&] {
            if (m_options.cancel->load())
                giveUp(stopped);
        });
        // The cancel flag is read every 100 ms for as long as the reply runs.
        cancelled.start(100);
    }
    connecting.start(limits.connectMs);
    // The overall limit runs to the end whatever progress there is.
    overall.start(limits.overallMs);
    // The loop is entered only while the reply is still running.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Data that came in after the last readyRead is read here under the same limit and the same
    // streaming rule.
    if (reply->bytesAvailable() > 0 && !timedOut && !tooLarge && !stopped) {
        const QByteArray rest = reply->readAll();
        got += rest.size();
        if (got > limits.mostBytes)
            tooLarge = true;
        else if (streams())
            stopped = !stream(rest);
        else
            answer.body += rest;
    }

    // Status 0 means no HTTP status was received.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.append({name.toLower(), value});
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // The limit flags come before the status: a reply that timed out after its headers keeps its
    // status but is still a failure.
    if (timedOut) {
        answer.failure = DavAnswer::Failure::TimedOut;
        answer.error = QStringLiteral("%1 did not answer in time: try again later, or check that it runs.").arg(server);
    } else if (tooLarge) {
        answer.failure = DavAnswer::Failure::TooLarge;
        answer.error = QStringLiteral("%1 sent more than %2 MiB for one answer, which is more than is read.")
                           .arg(server)
                           .arg(limits.mostBytes >> 20);
    } else if (stopped) {
        answer.failure = DavAnswer::Failure::Stopped;
        answer.error = QStringLiteral("The work with %1 was stopped.").arg(server);
    } else if (answer.status == 0) {
        // With status 0, a recorded fingerprint or a failed handshake counts as a certificate
        // failure, and the message gives the fingerprint to trust, or "unknown".
        if (!refusedFingerprint.isEmpty() || error == QNetworkReply::SslHandshakeFailedError) {
            answer.failure = DavAnswer::Failure::Certificate;
            answer.fingerprint = refusedFingerprint;
            answer.error
                // The fingerprint ends no sentence: copied with a full stop, it would not be taken.
                = QStringLiteral("The certificate of %1 is not trusted (SHA-256 %2): if it is the server's "
                                 "own, trust it with --trust-fingerprint %2 or --cafile FILE")
                      .arg(server, refusedFingerprint.isEmpty() ? QStringLiteral("unknown") : refusedFingerprint);
        } else {
            answer.failure = DavAnswer::Failure::Unreachable;
            answer.error = QStringLiteral("%1 cannot be reached: %2.").arg(server, errorText);
        }
    }
    qCInfo(lcDav).noquote() << method << url.path() << "->" << answer.status
                            << (answer.error.isEmpty() ? QString() : answer.error);
    return answer;
}
