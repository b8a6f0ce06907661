#pragma once
// Blocking HTTP requests for the update checks: GET into memory or a file, HEAD for the size.
// A request runs a local event loop until it ends, so the windows keep painting; it gives up
// when no data arrives for the read time-out (also while connecting) or when the whole
// request takes longer than its deadline, and can be cancelled from a handler that runs
// meanwhile (a Cancel button). Only https:// addresses are fetched unless plain http is
// allowed; certificates are checked against the system's trusted authorities.
#include "platform/httpresult.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class HttpExchange;
class QIODevice;
class QSslCertificate;

class HttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultReadTimeoutMs = 3000;
    static constexpr int kDefaultDeadlineMs = 60000;
    static constexpr qint64 kDefaultMaxBodyBytes = 1 << 22; // bodies kept in memory
    static constexpr qint64 kDefaultMaxFileBytes = qint64(1) << 31;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    // The longest a request may take from start to end, however steadily data trickles in.
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }
    // Plain http:// addresses are refused unless allowed (a server configured that way).
    void setAllowPlainHttp(bool allow) { m_allowPlainHttp = allow; }
    void setAccept(const QByteArray &accept) { m_accept = accept; }
    void setUserAgent(const QByteArray &agent) { m_userAgent = agent; }
    // Larger bodies end the request (TooLarge) instead of filling memory or the disk, as soon
    // as the answer announces such a size or has passed it.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    qint64 maxFileBytes() const { return m_maxFileBytes; }

    // Called with the bytes taken so far and the announced total (-1 when unknown).
    std::function<void(qint64 received, qint64 total)> onProgress;

    // A 2xx answer whose body is as long as its "Content-Length" counts as success; a body
    // that ends early (or runs long) is a failure.
    HttpResult get(const QUrl &url);
    // Writes the body to `path` (created anew). On any failure the file is removed.
    HttpResult getToFile(const QUrl &url, const QString &path);
    HttpResult head(const QUrl &url);

    // Ends the running request; it returns with `cancelled` set.
    void cancel();
    bool isRunning() const { return m_running; }

private:
    HttpResult run(const QByteArray &verb, const QUrl &url, QIODevice *sink, qint64 maxBytes);
    bool refuseAddress(const QUrl &url, HttpResult *result) const;

    std::unique_ptr<HttpExchange> m_exchange; // made by the network module at the first request
    bool m_running = false;
    int m_readTimeoutMs = kDefaultReadTimeoutMs;
    int m_deadlineMs = kDefaultDeadlineMs;
    bool m_allowPlainHttp = false;
    qint64 m_maxBodyBytes = kDefaultMaxBodyBytes;
    qint64 m_maxFileBytes = kDefaultMaxFileBytes;
    QByteArray m_accept = "*/*";
    QByteArray m_userAgent;
};

// Authorities trusted for https besides the system's, for every client of this process.
// The program itself never adds any; tests add the authority of their local server.
void SetAdditionalTrustedAuthorities(const QList<QSslCertificate> &authorities);
