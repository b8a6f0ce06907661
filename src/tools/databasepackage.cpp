#include "tools/databasepackage.h"

#include "link/settingsdb.h"
#include "tools/packagefiles.h"
#include "tools/versionlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

const QString kVersionListName = QStringLiteral("version_control.xml");
const QString kDatabaseSuffix = QStringLiteral("_settings.db3");
const QString kBatchListSuffix = QStringLiteral("_version_control.ini");

PackageCheck refuse(PackageFault fault, const QString &file, const QString &item = QString(),
                    const QString &detail = QString())
{
    return {fault, file, item, QString(), detail};
}

bool sameContents(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        const QByteArray chunk = first.read(1 << 16);
        if (chunk.isEmpty() || chunk != second.read(chunk.size()))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *why = file.errorString();
    return false;
}

class PackageChecker
{
public:
    PackageChecker(const QString &installFolder, const QString &stagingFolder, const QStringList &files)
        : m_installed(installFolder), m_staging(stagingFolder), m_files(files)
    {
    }

    PackageCheck run(QStringList *files);

private:
    QString staged(const QString &name) const { return m_staging.filePath(name); }
    QString installed(const QString &name) const { return m_installed.filePath(name); }
    PackageCheck checkDatabases();
    PackageCheck checkBatchLists() const;
    PackageCheck takeDatabaseVersion();
    PackageCheck checkRecordedVersion(const QStringList &changed) const;

    QDir m_installed, m_staging;
    QStringList m_files;
    QMap<QString, QString> m_databaseVersions; // of the package's databases, by name
    QString m_recordedVersion;                 // the database version the install leaves recorded
    QString m_installedListFault;              // why the installed list cannot be read
    bool m_newVersion = false;                 // the package's list records another version
};

PackageCheck PackageChecker::checkDatabases()
{
    for (const QString &name : m_files) {
        if (!name.endsWith(kDatabaseSuffix))
            continue;
        QString version, why;
        if (!CheckSettingsDatabase(staged(name), &version, &why))
            return refuse(why.isEmpty() ? PackageFault::DatabaseNoVersion : PackageFault::DatabaseBroken,
                          name, QString(), why);
        m_databaseVersions.insert(name, version);
    }
    return {};
}

PackageCheck PackageChecker::checkBatchLists() const
{
    for (const QString &name : m_files) {
        if (!name.endsWith(kBatchListSuffix) || name.contains(QLatin1Char('/')))
            continue;
        const QString database = name.chopped(kBatchListSuffix.size()) + kDatabaseSuffix;
        const QString path = m_files.contains(database) ? staged(database) : installed(database);
        if (!QFileInfo(path).isFile())
            return refuse(PackageFault::BatchListNoDatabase, name);
        const PackageCheck check = CheckPackageBatchList(staged(name), name, path);
        if (!check.ok())
            return check;
    }
    return {};
}

// The installed list stays what it is but for the database version: the program version it
// records is the installed program's, whatever the package's list says.
PackageCheck PackageChecker::takeDatabaseVersion()
{
    VersionList installedList;
    QString program;
    // Sets the fault only when the list cannot be read.
    LoadLocalVersions(installed(kVersionListName), &installedList, &program, &m_recordedVersion,
                      &m_installedListFault);
    if (!m_files.contains(kVersionListName))
        return {};
    QFile file(staged(kVersionListName));
    VersionList packageList;
    QString why;
    if (!file.open(QIODevice::ReadOnly) || !ParseVersionList(file.readAll(), &packageList, &why))
        return refuse(PackageFault::VersionListInvalid, kVersionListName, QString(),
                      why.isEmpty() ? file.errorString() : why);
    file.close();
    const VersionElement *database = packageList.element(QStringLiteral("Database"));
    const QString version = database ? database->child(QStringLiteral("Version")) : QString();
    if (version.isEmpty())
        return refuse(PackageFault::VersionListNoDatabase, kVersionListName);
    if (!m_installedListFault.isEmpty())
        return refuse(PackageFault::InstalledListUnreadable, kVersionListName, QString(),
                      m_installedListFault);
    m_newVersion = version != m_recordedVersion;
    m_recordedVersion = version;
    installedList.element(QStringLiteral("Database"))->setChild(QStringLiteral("Version"), version);
    if (m_newVersion && !writeFile(staged(kVersionListName), SerializeVersionList(installedList), &why))
        return refuse(PackageFault::CannotWrite, kVersionListName, QString(), why);
    return {};
}

// The title and the firmware page show the recorded version for the databases: every
// database the package changes must hold it.
PackageCheck PackageChecker::checkRecordedVersion(const QStringList &changed) const
{
    for (const QString &name : changed) {
        if (!name.endsWith(kDatabaseSuffix))
            continue;
        if (!m_installedListFault.isEmpty())
            return refuse(PackageFault::InstalledListUnreadable, kVersionListName, QString(),
                          m_installedListFault);
        const QString version = m_databaseVersions.value(name);
        if (version != m_recordedVersion)
            return refuse(PackageFault::DatabaseVersionMismatch, name, version, m_recordedVersion);
    }
    return {};
}

PackageCheck PackageChecker::run(QStringList *files)
{
    PackageCheck check = checkDatabases();
    if (check.ok())
        check = checkBatchLists();
    if (check.ok() && m_files.contains(QStringLiteral("lang.ini")))
        check =
            CheckPackageLangIni(staged(QStringLiteral("lang.ini")), installed(QStringLiteral("lang.ini")));
    if (check.ok())
        check = takeDatabaseVersion();
    if (!check.ok())
        return check;
    QStringList changed;
    for (const QString &name : m_files)
        if (name == kVersionListName ? m_newVersion : !sameContents(staged(name), installed(name)))
            changed << name;
    if (changed.isEmpty() || changed == QStringList{kVersionListName})
        return refuse(PackageFault::NothingToInstall, QString());
    check = checkRecordedVersion(changed);
    if (check.ok())
        *files = changed;
    return check;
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

ZipUnpackOptions DatabasePackageOptions()
{
    ZipUnpackOptions options;
    options.limits = {kMaxDatabasePackageEntries, kMaxDatabasePackageBytes, kMaxDatabasePackageBytes};
    options.acceptEntry = IsDatabasePackageEntry;
    return options;
}

PackageCheck CheckDatabasePackage(const QString &installFolder, const QString &stagingFolder,
                                  QStringList *files)
{
    return PackageChecker(installFolder, stagingFolder, *files).run(files);
}
