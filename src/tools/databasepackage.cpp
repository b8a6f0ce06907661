#include "tools/databasepackage.h"

#include "link/settingsdb.h"
#include "platform/inifile.h"
#include "tools/versionlist.h"

#include <QDir>

namespace
{

bool refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool verifyFile(const QString &path, const QString &name, QString *error)
{
    QString why;
    if (name.endsWith(QLatin1String("_settings.db3")) && !CheckSettingsDatabase(path, nullptr, &why))
        return refuse(error,
                      QStringLiteral("%1 in the package is no working settings database: %2").arg(name, why));
    if (name == QLatin1String("version_control.xml")) {
        VersionList list;
        QString program, database;
        if (!LoadLocalVersions(path, &list, &program, &database, &why))
            return refuse(error, QStringLiteral("The package's version list is not valid: %1").arg(why));
    }
    if (name == QLatin1String("lang.ini")) {
        IniFile ini;
        if (!ini.load(path, &why) || !ini.sectionExists(QStringLiteral("common")))
            return refuse(error, QStringLiteral("The package's lang.ini has no [common] section"));
    }
    return true;
}

} // namespace

bool IsDatabasePackageEntry(const QString &relative)
{
    for (const QLatin1String folder : {QLatin1String("help"), QLatin1String("images")})
        if (relative == folder || relative.startsWith(folder + QLatin1Char('/')))
            return true;
    if (relative.contains(QLatin1Char('/')))
        return false;
    return relative == QLatin1String("version_control.xml") || relative == QLatin1String("lang.ini") ||
           relative.endsWith(QLatin1String("_settings.db3")) ||
           relative.endsWith(QLatin1String("_version_control.ini"));
}

bool VerifyDatabasePackage(const QString &stagingFolder, const QStringList &files, QString *error)
{
    const QDir staging(stagingFolder);
    for (const QString &name : files)
        if (!verifyFile(staging.filePath(name), name, error))
            return false;
    return true;
}

ZipUnpackOptions DatabasePackageOptions()
{
    ZipUnpackOptions options;
    options.limits = {kMaxDatabasePackageEntries, kMaxDatabasePackageBytes, kMaxDatabasePackageBytes};
    options.acceptEntry = IsDatabasePackageEntry;
    options.verify = VerifyDatabasePackage;
    return options;
}
