#include "platform/http.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
} // namespace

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
        result.error = QStringLiteral("Cannot create %1: %2").arg(path, file.errorString());
        return result;
    }
    HttpResult result = run("GET", url, &file, m_maxFileBytes);
    if (result.ok && !file.flush()) {
        result.ok = false;
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    }
    file.close();
    if (!result.ok)
        file.remove();
    return result;
}

HttpResult HttpClient::run(const QByteArray &verb, const QUrl &url, QIODevice *sink, qint64 maxBytes)
{
    HttpResult result;
    if (m_reply) {
        result.error = QStringLiteral("Another request is still running");
        return result;
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.error = QStringLiteral("Not a web address: %1").arg(url.toString());
        return result;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setRawHeader("Accept", m_accept);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    // An uncompressed body, so that its length can be held against "Content-Length".
    request.setRawHeader("Accept-Encoding", "identity");

    m_cancelRequested = false;
    QNetworkReply *reply = verb == "HEAD" ? m_manager->head(request) : m_manager->get(request);
    m_reply = reply;

    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    QString failure; // a failure of ours (size cap, disk), which aborts the reply
    qint64 total = -1;

    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !failure.isEmpty())
            return;
        if (result.received + chunk.size() > maxBytes) {
            failure = QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes);
            reply->abort();
            return;
        }
        if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                failure = QStringLiteral("Cannot write the download: %1").arg(sink->errorString());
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
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        idle.start(m_readTimeoutMs);
        total = parseContentLength(reply->rawHeader("Content-Length"));
    });
    connect(reply, &QNetworkReply::redirected, &loop, [&] { idle.start(m_readTimeoutMs); });
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start(m_readTimeoutMs);
        take();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    idle.start(m_readTimeoutMs);
    if (!reply->isFinished())
        loop.exec();
    idle.stop();
    if (reply->error() == QNetworkReply::NoError)
        take();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentLength = parseContentLength(reply->rawHeader("Content-Length"));
    result.timedOut = timedOut;
    result.cancelled = m_cancelRequested && !timedOut;

    if (result.cancelled)
        result.error = QStringLiteral("Cancelled");
    else if (timedOut)
        result.error = QStringLiteral("No answer from %1 within %2 ms").arg(url.host()).arg(m_readTimeoutMs);
    else if (!failure.isEmpty())
        result.error = failure;
    else if (result.status != 0 && (result.status < 200 || result.status > 299))
        result.error = QStringLiteral("The server answered %1 %2")
                           .arg(result.status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (reply->error() != QNetworkReply::NoError)
        result.error = reply->errorString(); // only meaningful when error() says so
    else if (result.status == 0)
        result.error = QStringLiteral("No answer from %1").arg(url.host());
    else if (verb != "HEAD" && result.contentLength >= 0 && result.received != result.contentLength)
        result.error = QStringLiteral("The answer ended after %1 of %2 bytes")
                           .arg(result.received)
                           .arg(result.contentLength);
    result.ok = result.error.isEmpty();

    m_reply = nullptr;
    reply->disconnect(&loop);
    reply->deleteLater();
    return result;
}
