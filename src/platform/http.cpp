/*
 * Carries out HttpClient's requests. Each public call checks the address, obtains an HttpExchange
 * from the loadable network module on first use, and passes it the request spec, an optional
 * output device and the progress callback; the exchange fills in the HttpResult. Only one request
 * runs at a time, guarded by m_running. getToFile wraps file handling around the same path.
 */
#include "platform/http.h"

#include "platform/module.h"
#include "platform/netmodule.h"

#include <QFile>

namespace
{
void fail(HttpResult *result, HttpFault fault, const QString &error)
{
    result->fault = fault;
    result->error = error;
}

const NetModule *netModule(UserText *error)
{
    return ModuleApi<NetModule>("net", error);
}
} // namespace

void SetAdditionalTrustedAuthorities(const QList<QSslCertificate> &authorities)
{
    if (const NetModule *module = netModule(nullptr))
        module->setTrustedAuthorities(authorities);
}

HttpClient::HttpClient(QObject *parent) : QObject(parent) {}

HttpClient::~HttpClient()
{
    cancel();
}

void HttpClient::cancel()
{
    if (m_exchange)
        m_exchange->cancel();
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
    // Unbuffered: each write reaches the disk at once, so a failing one (a full disk) is seen
    // where it happens, with the system's reason.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        HttpResult result;
        result.url = url;
        result.system = file.errorString();
        fail(&result, HttpFault::Storage, QStringLiteral("Cannot create %1: %2").arg(path, result.system));
        return result;
    }
    HttpResult result = run("GET", url, &file, m_maxFileBytes);
    // A transfer the exchange reported as successful still fails when the final flush reports an
    // error.
    if (result.ok && !file.flush()) {
        result.ok = false;
        result.system = file.errorString();
        fail(&result, HttpFault::Storage, QStringLiteral("Cannot write %1: %2").arg(path, result.system));
    }
    file.close();
    // Any failure, including a cancel or a body over the limit, leaves no partial file behind.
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

HttpResult HttpClient::run(const QByteArray &verb, const QUrl &url, QIODevice *sink, qint64 maxBytes)
{
    HttpResult result;
    result.url = url;
    // A request started from a handler that runs inside the first request's local event loop lands
    // here and is refused rather than nested.
    if (m_running) {
        fail(&result, HttpFault::Network, QStringLiteral("Another request is still running"));
        return result;
    }
    if (refuseAddress(url, &result))
        return result;
    // The exchange is made at the first request and reused afterwards; if the module cannot be
    // loaded, the request fails with ProgramPart and the next request tries again.
    if (!m_exchange) {
        UserText missing;
        if (const NetModule *module = netModule(&missing)) {
            m_exchange = module->makeExchange();
        } else {
            fail(&result, HttpFault::ProgramPart, missing.inEnglish());
            result.programFault = missing;
            return result;
        }
    }
    const HttpRequestSpec spec{verb, url, m_accept, m_userAgent, m_readTimeoutMs, m_deadlineMs, maxBytes};
    m_running = true;
    m_exchange->run(spec, sink, onProgress, &result);
    m_running = false;
    return result;
}
