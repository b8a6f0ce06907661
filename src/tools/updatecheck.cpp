#include "tools/updatecheck.h"

#include <QtGlobal>

QString UpdateHost(const QString &iniHost)
{
    const QString fromEnvironment = qEnvironmentVariable(kUpdateHostVariable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromIni = iniHost.trimmed();
    return fromIni.isEmpty() ? QString::fromLatin1(kDefaultUpdateHost) : fromIni;
}

QUrl VersionListUrl(const QString &host)
{
    QString base = host.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("http://"));
    return QUrl(base + QLatin1String(kVersionListPath));
}

int CompareVersions(const QString &local, const QString &server)
{
    return local.toUtf8().compare(server.toUtf8());
}

UpdateOffer DecideOffer(const QString &local, const QString &server, bool automatic)
{
    const int order = CompareVersions(local, server);
    if (order < 0)
        return UpdateOffer::NewerVersion;
    if (order == 0 && !automatic)
        return UpdateOffer::UpToDate;
    return UpdateOffer::Nothing;
}

QString ReadmeElementName(UpdateKind kind, TUiLanguage language)
{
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
    const QString last = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    QString name;
    for (const QChar c : last) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           u == '.' || u == '-' || u == '_';
        if (plain && name.size() < kMaxNameLength)
            name += c;
    }
    if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size())
        name = QStringLiteral("download");
    return QLatin1Char('_') + name;
}
