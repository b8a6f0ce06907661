#pragma once
// The network module (Qt Network and its TLS backend) behind http.h, loaded when first used
// (module.h).
#include "platform/httpresult.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QIODevice;
class QSslCertificate;

// One request as HttpClient asks for it, its address already checked.
struct HttpRequestSpec {
    QByteArray verb; // "GET" or "HEAD"
    QUrl url;
    QByteArray accept;
    QByteArray userAgent;
    int readTimeoutMs = 0;
    int deadlineMs = 0;
    qint64 maxBytes = 0;
};

// Runs requests one at a time, each in a local event loop.
class HttpExchange
{
public:
    virtual ~HttpExchange() = default;
    // Fills everything of `result` but its address. Without a sink the body is kept in it.
    virtual void run(const HttpRequestSpec &spec, QIODevice *sink,
                     const std::function<void(qint64, qint64)> &progress, HttpResult *result) = 0;
    // Ends the running request, which then reports itself cancelled.
    virtual void cancel() = 0;
};

class NetModule
{
public:
    virtual ~NetModule() = default;
    virtual std::unique_ptr<HttpExchange> makeExchange() const = 0;
    virtual void setTrustedAuthorities(const QList<QSslCertificate> &authorities) const = 0;
};

#define QUENDRAL_NET_IID "org.quendral.Net/" QUENDRAL_VERSION
Q_DECLARE_INTERFACE(NetModule, QUENDRAL_NET_IID)
