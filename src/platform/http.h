#pragma once
// Blocking HTTP requests for the update checks: GET into memory or a file, HEAD for the size.
// A request runs a local event loop until it ends, so the windows keep painting; it gives up
// when no data arrives for the read time-out (also while connecting), and can be cancelled
// from a handler that runs meanwhile (a Cancel button).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QIODevice;

struct HttpResult {
    bool ok = false;
    bool timedOut = false;
    bool cancelled = false;
    int status = 0;            // HTTP status of the last response, 0 when none came
    qint64 contentLength = -1; // "Content-Length" of the response, -1 when missing or no number
    qint64 received = 0;       // body bytes taken
    QByteArray body;           // get(): the body
    QString error;             // why it failed; empty on success
};

class HttpClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultReadTimeoutMs = 3000;
    static constexpr qint64 kDefaultMaxBodyBytes = 1 << 22; // bodies kept in memory
    static constexpr qint64 kDefaultMaxFileBytes = qint64(1) << 31;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int readTimeout() const { return m_readTimeoutMs; }
    void setAccept(const QByteArray &accept) { m_accept = accept; }
    void setUserAgent(const QByteArray &agent) { m_userAgent = agent; }
    // Larger bodies end the request with an error instead of filling memory or the disk.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }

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
    bool isRunning() const { return m_reply != nullptr; }

private:
    HttpResult run(const QByteArray &verb, const QUrl &url, QIODevice *sink, qint64 maxBytes);

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    bool m_cancelRequested = false;
    int m_readTimeoutMs = kDefaultReadTimeoutMs;
    qint64 m_maxBodyBytes = kDefaultMaxBodyBytes;
    qint64 m_maxFileBytes = kDefaultMaxFileBytes;
    QByteArray m_accept = "*/*";
    QByteArray m_userAgent;
};
