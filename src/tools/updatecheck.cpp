/*
 * Holds the update checks' rules: where the version list comes from (environment, then ini, then
 * the default host, made into an https URL unless a scheme is given), how a failed fetch or bad
 * list is worded, how versions compare and what is offered, which values a check reads from the
 * list, how download addresses are split, classified and named, and a queue that runs one check at
 * a time. The queue's state is the running check and the waiting list; add() queues, startNext()
 * starts, and finish() must come before the next check can start.
 */
#include "tools/updatecheck.h"

#include <QtGlobal>

QString UpdateHost(const QString &iniHost)
{
    // A blank or whitespace-only variable counts as unset.
    const QString fromEnvironment = qEnvironmentVariable(kUpdateHostVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromIni = iniHost.trimmed();
    return fromIni.isEmpty() ? QString::fromLatin1(kDefaultUpdateHost) : fromIni;
}

QUrl VersionListUrl(const QString &host)
{
    QString base = host.trimmed();
    // Trailing slashes are dropped so the list path, which begins with one, is not doubled.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("https://"));
    return QUrl(base + QLatin1String(kVersionListPath));
}

bool IsPlainHttpHost(const QString &host)
{
    // Judged on the built URL, so a host without a scheme is never plain http.
    return VersionListUrl(host).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

namespace
{
struct FaultText {
    const char *key;
    const char *english;
};

// Transfer, TooLarge and Storage share one text; every fault without its own case gets the general
// connection text.
FaultText faultText(HttpFault fault)
{
    switch (fault) {
    case HttpFault::HttpStatus:
        return {"update_fault_status", "The server %1 answered with error %2."};
    case HttpFault::HostNotFound:
        return {"update_fault_host", "The server %1 is unknown (no such host name)."};
    case HttpFault::ConnectionRefused:
        return {"update_fault_refused", "The server %1 refused the connection."};
    case HttpFault::TimedOut:
        return {"update_fault_timeout", "The server %1 did not answer in time."};
    case HttpFault::Tls:
        return {"update_fault_tls", "The server %1 could not prove its identity: its certificate is not "
                                    "trusted or the secure connection failed."};
    case HttpFault::Address:
        return {"update_fault_address", "%1 is not a valid https:// address."};
    case HttpFault::Redirected:
        return {"update_fault_redirect",
                "The server %1 sent the download elsewhere (%2); it was not followed."};
    case HttpFault::Transfer:
    case HttpFault::TooLarge:
    case HttpFault::Storage:
        return {"update_fault_transfer", "The transfer from %1 broke off or could not be stored."};
    case HttpFault::None:
    case HttpFault::Cancelled:
    case HttpFault::Network:
    case HttpFault::ProgramPart:
        break;
    }
    return {"update_fault_network", "The connection to %1 failed."};
}
} // namespace

QString DescribeFetchFault(const Texts &texts, const HttpResult &result)
{
    // A network part that cannot be loaded brings its own message, not a server text.
    if (result.fault == HttpFault::ProgramPart)
        return texts.say(result.programFault);
    const FaultText text = faultText(result.fault);
    const QString line = texts.CommonText(QLatin1String(text.key), QLatin1String(text.english));
    // An address fault shows the whole URL, every other fault only its host.
    const QString where = result.fault == HttpFault::Address ? result.url.toString() : result.url.host();
    if (result.fault == HttpFault::HttpStatus)
        return line.arg(where, QString::number(result.status));
    if (result.fault == HttpFault::Redirected)
        return line.arg(where, result.redirectedTo.toString());
    return line.arg(where);
}

QString DescribeListFault(const Texts &texts, const QString &host)
{
    return texts
        .CommonText(QStringLiteral("update_fault_list"),
                    QStringLiteral("The version list from %1 is not valid."))
        .arg(host);
}

QString DescribeListTooLarge(const Texts &texts, const QString &host, qint64 limitBytes)
{
    // The limit shows in whole MiB, rounded down: 3145728 bytes gives 3.
    return texts.say(
        {"update_fault_listlarge",
         "The version list from %1 is larger than %2 MiB: it is no version list of this program.",
         {host, QString::number(limitBytes >> 20)}});
}

int CompareVersions(const QString &local, const QString &server)
{
    // Comparing UTF-8 bytes: in "1.10" against "1.9" the '1' sorts before '9', so "1.10" counts as
    // older.
    return local.toUtf8().compare(server.toUtf8());
}

UpdateOffer DecideOffer(const QString &local, const QString &server, bool automatic)
{
    const int order = CompareVersions(local, server);
    if (order < 0)
        return UpdateOffer::NewerVersion;
    // A local version newer than the server's, or an equal one in an automatic check, offers
    // nothing.
    if (order == 0 && !automatic)
        return UpdateOffer::UpToDate;
    return UpdateOffer::Nothing;
}

QString ReadmeElementName(UpdateKind kind, TUiLanguage language)
{
    // Chinese notes serve both kinds; German and Japanese exist only for the program, so a
    // database check reads the English ones.
    switch (language) {
    case ulChinese:
        return QStringLiteral("ReadmeCn");
    case ulGerman:
        return kind == UpdateKind::Program ? QStringLiteral("ReadmeDe") : QStringLiteral("ReadmeEn");
    case ulJapanese:
        return kind == UpdateKind::Program ? QStringLiteral("ReadmeJp") : QStringLiteral("ReadmeEn");
    case ulEnglish:
        break;
    }
    return QStringLiteral("ReadmeEn");
}

bool ReadServerVersion(const VersionList &list, UpdateKind kind, TUiLanguage language, ServerVersion *out,
                       QString *error)
{
    const QString elementName =
        kind == UpdateKind::Program ? QStringLiteral("Software") : QStringLiteral("Database");
    const VersionElement *element = list.element(elementName);
    if (!element) {
        *error = QStringLiteral("the version list has no %1 element").arg(elementName);
        return false;
    }
    bool hasVersion = false, hasUrl = false;
    ServerVersion read;
    read.version = element->child(QStringLiteral("Version"), &hasVersion);
    read.downloadUrls = element->child(QStringLiteral("Url"), &hasUrl);
    // An empty Version fails the list, while a present but empty Url is accepted.
    if (!hasVersion || read.version.isEmpty() || !hasUrl) {
        *error = QStringLiteral("the %1 element lacks its Version or Url").arg(elementName);
        return false;
    }
    bool hasReadme = false;
    read.readmeUrl = element->child(ReadmeElementName(kind, language), &hasReadme);
    if (!hasReadme)
        read.readmeUrl = element->child(QStringLiteral("ReadmeEn"));
    *out = read;
    return true;
}

QStringList DownloadAddresses(const QString &urls)
{
    QStringList addresses;
    // "a | | b" gives ["a", "b"].
    for (const QString &piece : urls.split(QLatin1Char('|'))) {
        const QString address = piece.trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

QString SizeRequestAddress(const QString &urls)
{
    const QStringList addresses = DownloadAddresses(urls);
    return addresses.isEmpty() ? QString() : addresses.first();
}

DownloadKind ClassifyDownload(const QString &address, bool databaseMode)
{
    const qsizetype dot = address.lastIndexOf(QLatin1Char('.'));
    // Only four characters are taken, so "pkg.zipx" still reads as ".zip" and "pkg.ZIP" as Other;
    // with no dot the address's first four characters are taken.
    const QString extension = address.mid(dot < 0 ? 0 : dot, 4);
    if (databaseMode && extension == QLatin1String(".zip"))
        return DownloadKind::DatabasePackage;
    if (!databaseMode && extension == QLatin1String(".exe"))
        return DownloadKind::Installer;
    return DownloadKind::Other;
}

QString DownloadFileName(const QString &address, bool databaseMode)
{
    switch (ClassifyDownload(address, databaseMode)) {
    case DownloadKind::DatabasePackage:
        return QString::fromLatin1(kDatabasePackageName);
    case DownloadKind::Installer:
        return QString::fromLatin1(kInstallerName);
    case DownloadKind::Other:
        break;
    }
    constexpr int kMaxNameLength = 100;
    // With no '/' the whole address is the last part, since lastIndexOf gives -1.
    const QString last = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    QString name;
    // Other characters are dropped and the name stops growing at 100 characters: "a b.txt" becomes
    // "ab.txt".
    for (const QChar c : last) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '.' || u == '-' || u == '_';
        if (plain && name.size() < kMaxNameLength)
            name += c;
    }
    // A name of dots only, such as "..", is replaced so it cannot name a folder.
    if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
        name = QStringLiteral("download");
    return QLatin1Char('_') + name;
}

void UpdateCheckQueue::add(UpdateKind kind, bool automatic)
{
    // A joined check stays automatic only when both requests were automatic; one request of the
    // user makes it asked.
    if (m_running && m_running->kind == kind) {
        m_running->automatic = m_running->automatic && automatic;
        return;
    }
    for (Check &waiting : m_waiting)
        if (waiting.kind == kind) {
            waiting.automatic = waiting.automatic && automatic;
            return;
        }
    // A new kind goes to the end, so checks start in the order their kinds were first asked for.
    m_waiting.append({kind, automatic});
}

std::optional<UpdateCheckQueue::Check> UpdateCheckQueue::startNext()
{
    if (m_running || m_waiting.isEmpty())
        return std::nullopt;
    m_running = m_waiting.takeFirst();
    return m_running;
}

void UpdateCheckQueue::dropWaitingAutomatic()
{
    // Only waiting checks are dropped; the running one is left to finish.
    m_waiting.removeIf([](const Check &c) { return c.automatic; });
}
