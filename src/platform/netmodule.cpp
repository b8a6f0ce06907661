/*
 * Runs the network module's HTTP requests: each QtExchange sends one GET or HEAD through its own
 * QNetworkAccessManager and waits for it in a local QEventLoop, passing body chunks either to a
 * sink device or into the result's body. Two single-shot timers watch the reply. The idle timer
 * restarts on headers, redirects and each readyRead; the deadline timer runs once for the whole
 * request. Either timer, like a failure of the exchange's own (size cap, disk), marks an Ending
 * and aborts the reply. After the loop, describeEnding picks one cause in a fixed order and fills
 * fault and error. Extra certificate authorities, set through the module's root object, sit in one
 * process-wide list that every request made afterwards adds.
 */
#include "platform/netmodule.h"

#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace
{
// Passed to setMaximumRedirectsAllowed. A hop beyond it leaves the 3xx status in place, and
// describeEnding reports that as Redirected.
constexpr int kMaxRedirects = 5;

// "Content-Length" as a plain decimal number; anything else counts as missing. After a
// redirect Qt may hand over the values of both responses joined by ", ": the last is ours.
qint64 parseContentLength(const QByteArray &raw)
{
    // Example: "1200, 5400" has its last comma at index 4, so mid(5) gives " 5400", trimmed to
    // "5400", which returns 5400. Without a comma lastIndexOf gives -1, so mid(0) keeps the whole
    // value.
    const QByteArray text = raw.mid(raw.lastIndexOf(',') + 1).trimmed();
    // At most 18 digits keeps toLongLong below the 19-digit qint64 limit, so it cannot overflow.
    // An empty value counts as missing.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (char c : text)
        if (c < '0' || c > '9')
            return -1;
    return text.toLongLong();
}

// Writes the whole chunk. A disk that fills up takes part of a write without saying why; the
// write of the rest then fails with the system's reason ("No space left on device").
bool writeAll(QIODevice &sink, const QByteArray &chunk)
{
    qint64 done = 0;
    while (done < chunk.size()) {
        const qint64 written = sink.write(chunk.constData() + done, chunk.size() - done);
        // A write of 0 or -1 ends the loop; without this check a device that takes nothing would
        // keep it spinning forever.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Function-local static, made on first use and shared by every exchange: setTrustedAuthorities
// replaces it and makeRequest reads it.
QList<QSslCertificate> &additionalAuthorities()
{
    static QList<QSslCertificate> authorities;
    return authorities;
}

// What ended a request, as far as the reply and our own watchers tell.
struct Ending {
    // Set by the idle timer's lambda in run; the deadline flag is set the same way by the other
    // timer.
    bool idleTimeout = false;
    bool deadline = false;
    HttpFault failureKind = HttpFault::None; // a failure of ours (size cap, disk), which aborts the reply
    // Non-empty only for a failure of the exchange's own; take and the metaDataChanged handler
    // check it so that nothing more is taken after the abort.
    QString failure;
    QString system; // the system's reason of a disk failure
    // Filled from the reply's sslErrors signal, for the handshake message in describeNetworkError.
    QList<QSslError> tlsErrors;
};

// Overwrites fault and error. Each path through describeEnding calls it at most once.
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
        // A closed connection with no status means no headers came, so Qt's generic text is used.
        // With a status the body was cut short, and the message uses "more" when the length is
        // unknown (-1).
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
    // Certificate errors from sslErrors name the problem; if there are none, the handshake failed
    // in some other way and Qt's errorString is shown.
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

// The first matching cause wins: deadline, idle timeout, own failure, unfollowed 3xx, other
// non-2xx status, network error, no status, short body. Own failures and timeouts abort the reply
// and so also leave a Qt error, which is why they are checked before reply.error(). If nothing
// matches, error stays empty.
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
    else if (!ending.failure.isEmpty()) {
        fail(result, ending.failureKind, ending.failure);
        result->system = ending.system;
    } else if (result->status >= 300 && result->status <= 399) {
        // A redirect that was not followed: to another scheme (file://, plain http from https)
        // or one too many.
        result->redirectedTo = reply.url().resolved(QUrl::fromEncoded(reply.rawHeader("Location")));
        fail(result, HttpFault::Redirected,
             QStringLiteral("%1 sent the request on to %2, which is not followed")
                 .arg(host, result->redirectedTo.toString()));
    } else if (result->status != 0 && (result->status < 200 || result->status > 299))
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
// m_reply is set only while run is inside its loop, so cancel(), called from a slot or the
// progress callback, can abort it. run clears m_cancelRequested at its start, so only a cancel
// during the run counts.
class QtExchange : public HttpExchange
{
public:
    void run(const HttpRequestSpec &spec, QIODevice *sink,
             const std::function<void(qint64, qint64)> &progress, HttpResult *result) override;
    void cancel() override
    {
        m_cancelRequested = true;
        if (m_reply)
            m_reply->abort();
    }

private:
    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    bool m_cancelRequested = false;
};

QNetworkRequest makeRequest(const HttpRequestSpec &spec)
{
    QNetworkRequest request(spec.url);
    // Redirects are followed unless they lead from https to plain http, up to kMaxRedirects.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setRawHeader("Accept", spec.accept);
    if (!spec.userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, spec.userAgent);
    // An uncompressed body, so that its length can be held against "Content-Length".
    request.setRawHeader("Accept-Encoding", "identity");
    // The TLS configuration is copied and replaced only when extra authorities exist.
    if (!additionalAuthorities().isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(additionalAuthorities());
        request.setSslConfiguration(tls);
    }
    return request;
}

void QtExchange::run(const HttpRequestSpec &spec, QIODevice *sink,
                     const std::function<void(qint64, qint64)> &progress, HttpResult *resultOut)
{
    // received and body are added to, never cleared, so the caller's result should start empty.
    HttpResult &result = *resultOut;
    m_cancelRequested = false;
    const QNetworkRequest request = makeRequest(spec);
    // Any verb other than "HEAD" is sent as GET.
    QNetworkReply *reply = spec.verb == "HEAD" ? m_manager.head(request) : m_manager.get(request);
    m_reply = reply;

    QEventLoop loop;
    QTimer idle, deadline;
    for (QTimer *timer : {&idle, &deadline}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    Ending ending;
    // Stays -1 until the headers give a usable Content-Length; progress then gets -1 as the total.
    qint64 total = -1;

    // Records the cause and then aborts; the abort makes finished fire, which ends the loop.
    const auto stop = [&](HttpFault kind, const QString &why) {
        ending.failureKind = kind;
        ending.failure = why;
        reply->abort();
    };
    const auto tooLarge = [&] {
        stop(HttpFault::TooLarge, QStringLiteral("The answer is larger than %1 bytes").arg(spec.maxBytes));
    };
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !ending.failure.isEmpty())
            return;
        // The cap is checked before anything is written. Example: maxBytes 1000, received 900,
        // chunk 200 gives 1100 > 1000, so the result is TooLarge and none of the chunk is kept.
        if (result.received + chunk.size() > spec.maxBytes)
            return tooLarge();
        if (sink) {
            if (!writeAll(*sink, chunk)) {
                // The device's reason is read before the abort so that the system's message
                // reaches the result.
                ending.system = sink->errorString();
                stop(HttpFault::Storage, QStringLiteral("Cannot write the download: %1").arg(ending.system));
                return;
            }
        } else {
            result.body += chunk;
        }
        result.received += chunk.size();
        if (progress)
            progress(result.received, total);
    };

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        ending.idleTimeout = true;
        reply->abort();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        ending.deadline = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        idle.start(spec.readTimeoutMs);
        total = parseContentLength(reply->rawHeader("Content-Length"));
        // A body announced beyond the cap is not waited for.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Only a 2xx answer is cut short early: for other statuses the status itself is what gets
        // reported.
        if (spec.verb != "HEAD" && total > spec.maxBytes && status >= 200 && status <= 299 &&
            ending.failure.isEmpty())
            tooLarge();
    });
    // Each redirect hop gets a fresh idle interval. The deadline is never restarted, so it covers
    // all hops.
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&] { idle.start(spec.readTimeoutMs); });
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop,
                     [&](const QList<QSslError> &errors) { ending.tlsErrors = errors; });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        idle.start(spec.readTimeoutMs);
        take();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    idle.start(spec.readTimeoutMs);
    deadline.start(spec.deadlineMs);
    // If the reply is already finished, the loop is not entered, since waiting for finished would
    // not end once it had already been sent.
    if (!reply->isFinished())
        loop.exec();
    idle.stop();
    deadline.stop();
    // Data still buffered after the last readyRead is taken only on a clean end.
    if (reply->error() == QNetworkReply::NoError)
        take();

    // Status and length come from the final response, after any redirects.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentLength = parseContentLength(reply->rawHeader("Content-Length"));
    result.timedOut = ending.idleTimeout || ending.deadline;
    // When a timer fired as well, the request counts as timed out rather than cancelled.
    result.cancelled = m_cancelRequested && !result.timedOut;
    if (result.cancelled)
        fail(&result, HttpFault::Cancelled, QStringLiteral("Cancelled"));
    else
        describeEnding(spec.verb, *reply, ending, spec.readTimeoutMs, spec.deadlineMs, &result);
    // ok holds exactly when no cause set an error.
    result.ok = result.error.isEmpty();

    // m_reply is cleared so that a later cancel() does not reach a reply that is being deleted.
    // The lambdas capture run's locals by reference, so they are disconnected before those locals
    // die.
    m_reply = nullptr;
    reply->disconnect(&loop);
    reply->deleteLater();
}

} // namespace

// The module's root object, handed out by QPluginLoader.
class QtNetwork : public QObject, public NetModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENDRAL_NET_IID)
    Q_INTERFACES(NetModule)

public:
    // Each exchange has its own QNetworkAccessManager.
    std::unique_ptr<HttpExchange> makeExchange() const override { return std::make_unique<QtExchange>(); }
    void setTrustedAuthorities(const QList<QSslCertificate> &authorities) const override
    {
        // Replaces the shared list; it applies to requests built afterwards by any exchange.
        additionalAuthorities() = authorities;
    }
};

#include "netmodule.moc"
