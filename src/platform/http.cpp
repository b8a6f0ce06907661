#include "platform/http.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace
{
constexpr int kMaxRedirects = 5;

// "Content-Length" as a plain decimal number; anything else counts as missing. After a
// redirect Qt may hand over the values of both responses joined by ", ": the last is ours.
qint64 parseContentLength(const QByteArray &raw)
{
    const QByteArray text = raw.mid(raw.lastIndexOf(',') + 1).trimmed();
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (char c : text)
        if (c < '0' || c > '9')
            return -1;
    return text.toLongLong();
}

QList<QSslCertificate> &additionalAuthorities()
{
    static QList<QSslCertificate> authorities;
    return authorities;
}

// What ended a request, as far as the reply and our own watchers tell.
struct Ending {
    bool idleTimeout = false;
    bool deadline = false;
    QString failure; // a failure of ours (size cap, disk), which aborts the reply
    QList<QSslError> tlsErrors;
};

void fail(HttpResult *result, HttpFault fault, const QString &error)
{
    result->fault = fault;
    result->error = error;
}

// The network layer's own error, named by its kind.
void describeNetworkError(const QNetworkReply &reply, const Ending &ending, HttpResult *result)
{
    const QString host = result->url.host();
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
        return fail(result, HttpFault::HostNotFound, QStringLiteral("Unknown host %1").arg(host));
    case QNetworkReply::ConnectionRefusedError:
        return fail(result, HttpFault::ConnectionRefused,
                    QStringLiteral("%1 refused the connection").arg(host));
    case QNetworkReply::RemoteHostClosedError:
        if (result->status == 0)
            break;
        return fail(result, HttpFault::Transfer,
                    QStringLiteral("The answer ended after %1 of %2 bytes")
                        .arg(result->received)
                        .arg(result->contentLength >= 0 ? QString::number(result->contentLength)
                                                        : QStringLiteral("more")));
    case QNetworkReply::InsecureRedirectError:
        return fail(result, HttpFault::Address,
                    QStringLiteral("%1 redirected to an unprotected address").arg(host));
    case QNetworkReply::SslHandshakeFailedError: {
        QStringList why;
        for (const QSslError &e : ending.tlsErrors)
            why << e.errorString();
        if (why.isEmpty())
            return fail(result, HttpFault::Tls,
                        QStringLiteral("No secure connection to %1: %2").arg(host, reply.errorString()));
        return fail(result, HttpFault::Tls,
                    QStringLiteral("The certificate of %1 is not trusted: %2")
                        .arg(host, why.join(QStringLiteral("; "))));
    }
    default:
        break;
    }
    fail(result, HttpFault::Network, reply.errorString());
}

void describeEnding(const QByteArray &verb, const QNetworkReply &reply, const Ending &ending,
                    int readTimeoutMs, int deadlineMs, HttpResult *result)
{
    const QString host = result->url.host();
    if (ending.deadline)
        fail(result, HttpFault::TimedOut,
             QStringLiteral("%1 did not finish the answer within %2 s").arg(host).arg(deadlineMs / 1000.0));
    else if (ending.idleTimeout)
        fail(result, HttpFault::TimedOut,
             QStringLiteral("No answer from %1 within %2 ms").arg(host).arg(readTimeoutMs));
    else if (!ending.failure.isEmpty())
        fail(result, HttpFault::Transfer, ending.failure);
    else if (result->status != 0 && (result->status < 200 || result->status > 299))
        fail(result, HttpFault::HttpStatus,
             QStringLiteral("The server answered %1 %2")
                 .arg(result->status)
                 .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    else if (reply.error() != QNetworkReply::NoError)
        describeNetworkError(reply, ending, result); // errorString() only means something then
    else if (result->status == 0)
        fail(result, HttpFault::Network, QStringLiteral("No answer from %1").arg(host));
    else if (verb != "HEAD" && result->contentLength >= 0 && result->received != result->contentLength)
        fail(result, HttpFault::Transfer,
             QStringLiteral("The answer ended after %1 of %2 bytes")
                 .arg(result->received)
                 .arg(result->contentLength));
}
} // namespace

void SetAdditionalTrustedAuthorities(const QList<QSslCertificate> &authorities)
{
    additionalAuthorities() = authorities;
}

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient()
{
    cancel();
}

void HttpClient::cancel()
{
    m_cancelRequested = true;
    if (m_reply)
        m_reply->abort();
}

HttpResult HttpClient::get(const QUrl &url)
{
    return run("GET", url, nullptr, m_maxBodyBytes);
}

HttpResult HttpClient::head(const QUrl &url)
{
    return run("HEAD", url, nullptr, 0);
}

HttpResult HttpClient::getToFile(const QUrl &url, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        HttpResult result;
        result.url = url;
        fail(&result, HttpFault::Transfer,
             QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
        return result;
    }
    HttpResult result = run("GET", url, &file, m_maxFileBytes);
    if (result.ok && !file.flush()) {
        result.ok = false;
        fail(&result, HttpFault::Transfer,
             QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    file.close();
    if (!result.ok)
        file.remove();
    return result;
}

bool HttpClient::refuseAddress(const QUrl &url, HttpResult *result) const
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    if (!url.isValid() || url.host().isEmpty() || !web)
        fail(result, HttpFault::Address, QStringLiteral("Not a web address: %1").arg(url.toString()));
    else if (scheme == QLatin1String("http") && !m_allowPlainHttp)
        fail(result, HttpFault::Address,
             QStringLiteral("Not a protected (https) address: %1").arg(url.toString()));
    return result->fault != HttpFault::None;
}

QNetworkRequest HttpClient::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setRawHeader("Accept", m_accept);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    // An uncompressed body, so that its length can be held against "Content-Length".
    request.setRawHeader("Accept-Encoding", "identity");
    if (!additionalAuthorities().isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(additionalAuthorities());
        request.setSslConfiguration(tls);
    }
    return request;
}

HttpResult HttpClient::run(const QByteArray &verb, const QUrl &url, QIODevice *sink, qint64 maxBytes)
{
    HttpResult result;
    result.url = url;
    if (m_reply) {
        fail(&result, HttpFault::Network, QStringLiteral("Another request is still running"));
        return result;
    }
    if (refuseAddress(url, &result))
        return result;

    m_cancelRequested = false;
    const QNetworkRequest request = makeRequest(url);
    QNetworkReply *reply = verb == "HEAD" ? m_manager->head(request) : m_manager->get(request);
    m_reply = reply;

    QEventLoop loop;
    QTimer idle, deadline;
    for (QTimer *timer : {&idle, &deadline}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    Ending ending;
    qint64 total = -1;

    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !ending.failure.isEmpty())
            return;
        if (result.received + chunk.size() > maxBytes) {
            ending.failure = QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes);
            reply->abort();
            return;
        }
        if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                ending.failure = QStringLiteral("Cannot write the download: %1").arg(sink->errorString());
                reply->abort();
                return;
            }
        } else {
            result.body += chunk;
        }
        result.received += chunk.size();
        if (onProgress)
            onProgress(result.received, total);
    };

    connect(&idle, &QTimer::timeout, &loop, [&] {
        ending.idleTimeout = true;
        reply->abort();
    });
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        ending.deadline = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        idle.start(m_readTimeoutMs);
        total = parseContentLength(reply->rawHeader("Content-Length"));
    });
    connect(reply, &QNetworkReply::redirected, &loop, [&] { idle.start(m_readTimeoutMs); });
    connect(reply, &QNetworkReply::sslErrors, &loop,
            [&](const QList<QSslError> &errors) { ending.tlsErrors = errors; });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start(m_readTimeoutMs);
        take();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    idle.start(m_readTimeoutMs);
    deadline.start(m_deadlineMs);
    if (!reply->isFinished())
        loop.exec();
    idle.stop();
    deadline.stop();
    if (reply->error() == QNetworkReply::NoError)
        take();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentLength = parseContentLength(reply->rawHeader("Content-Length"));
    result.timedOut = ending.idleTimeout || ending.deadline;
    result.cancelled = m_cancelRequested && !result.timedOut;
    if (result.cancelled)
        fail(&result, HttpFault::Cancelled, QStringLiteral("Cancelled"));
    else
        describeEnding(verb, *reply, ending, m_readTimeoutMs, m_deadlineMs, &result);
    result.ok = result.error.isEmpty();

    m_reply = nullptr;
    reply->disconnect(&loop);
    reply->deleteLater();
    return result;
}
