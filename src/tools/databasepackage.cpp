/*
 * Checks a staged database package against the installed files in a fixed order, and the later
 * steps rely on state the earlier ones leave behind. First each settings database is checked and
 * its version kept. Then each batch list is checked against its database, then lang.ini. Next the
 * version list: the installed one gets the package's database version. Files equal to their
 * installed copies are then dropped. Last, the changed files are held to the recorded version and
 * to the offered, newer version. One deadline, started when the checker is built, covers every
 * database query.
 */
#include "tools/databasepackage.h"

#include "link/settingsdb.h"
#include "tools/packagefiles.h"
#include "tools/updatecheck.h"
#include "tools/versionlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace
{

const QString kVersionListName = QStringLiteral("version_control.xml");
// A batch list maps to its database by swapping suffixes: "X_version_control.ini" goes with
// "X_settings.db3".
const QString kDatabaseSuffix = QStringLiteral("_settings.db3");
const QString kBatchListSuffix = QStringLiteral("_version_control.ini");

PackageCheck refuse(PackageFault fault, const QString &file, const QString &item = QString(),
                    const QString &detail = QString())
{
    return {fault, file, item, QString(), detail};
}

// A file that cannot be opened, such as a package file with no installed copy, counts as
// different, so it is treated as changed.
bool sameContents(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        const QByteArray chunk = first.read(1 << 16);
        // An empty read before atEnd means a read error, which would otherwise loop forever, so it
        // ends the comparison as different.
        if (chunk.isEmpty() || chunk != second.read(chunk.size()))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    // QSaveFile replaces the file only on commit, so a failed write leaves the staged list
    // untouched.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *why = file.errorString();
    return false;
}

// A database that keeps the check's queries busy past their deadline, or a stop.
PackageCheck interrupted(DatabaseCheck::Outcome outcome, const QString &file, int limitMs)
{
    if (outcome == DatabaseCheck::Stopped)
        return refuse(PackageFault::Stopped, file);
    // The limit is reported in whole seconds, rounded up: 30000 ms gives "30" and 1500 ms gives
    // "2".
    return refuse(PackageFault::DatabaseTooSlow, file, QString::number((limitMs + 999) / 1000));
}

class PackageChecker
{
public:
    PackageChecker(const QString &installFolder, const QString &stagingFolder, const QStringList &files,
                   const PackageExpectation &expected)
        : m_installed(installFolder), m_staging(stagingFolder), m_files(files), m_expected(expected),
          m_deadline(expected.queryLimitMs)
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
    PackageCheck checkNewVersion(const QStringList &changed) const;

    QDir m_installed, m_staging;
    QStringList m_files;
    PackageExpectation m_expected;
    // Built from queryLimitMs in the constructor, so time spent on earlier databases reduces what
    // later ones and the batch lists get.
    QDeadlineTimer m_deadline;                 // of every query on the databases
    QMap<QString, QString> m_databaseVersions; // of the package's databases, by name
    QString m_recordedVersion;                 // the database version the install leaves recorded
    QString m_installedVersion;                // the database version recorded now
    QString m_installedListFault;              // why the installed list cannot be read
    bool m_newVersion = false;                 // the package's list records another version
};

PackageCheck PackageChecker::checkDatabases()
{
    for (const QString &name : m_files) {
        if (!name.endsWith(kDatabaseSuffix))
            continue;
        const DatabaseCheck check = CheckSettingsDatabase(staged(name), m_deadline, m_expected.stop);
        switch (check.outcome) {
        case DatabaseCheck::Sound:
            break;
        case DatabaseCheck::Broken:
            return refuse(PackageFault::DatabaseBroken, name, QString(), check.detail);
        case DatabaseCheck::NoVersion:
            return refuse(PackageFault::DatabaseNoVersion, name);
        case DatabaseCheck::NotPlain:
            return refuse(PackageFault::DatabaseNotPlain, name, check.detail);
        case DatabaseCheck::TooSlow:
        case DatabaseCheck::Stopped:
            return interrupted(check.outcome, name, m_expected.queryLimitMs);
        }
        // Only a sound database reaches this point, because every other outcome returns, so each
        // kept version belongs to a working database.
        m_databaseVersions.insert(name, check.version);
    }
    return {};
}

PackageCheck PackageChecker::checkBatchLists() const
{
    for (const QString &name : m_files) {
        // Only batch lists at the top level count; one below a folder is not checked here.
        if (!name.endsWith(kBatchListSuffix) || name.contains(QLatin1Char('/')))
            continue;
        const QString database = name.chopped(kBatchListSuffix.size()) + kDatabaseSuffix;
        // The package's own database is preferred, so a batch list is checked against the database
        // it will sit beside after the install.
        const QString path = m_files.contains(database) ? staged(database) : installed(database);
        if (!QFileInfo(path).isFile())
            return refuse(PackageFault::BatchListNoDatabase, name);
        const PackageCheck check =
            CheckPackageBatchList(staged(name), name, path, m_deadline, m_expected.stop);
        // A batch-list timeout is rebuilt so its item gives the limit in seconds, the same way as
        // for a database.
        if (check.fault == PackageFault::DatabaseTooSlow)
            return interrupted(DatabaseCheck::TooSlow, check.file, m_expected.queryLimitMs);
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
    // Keeps the installed version before m_recordedVersion may take the package's version, because
    // checkNewVersion compares the two.
    m_installedVersion = m_recordedVersion;
    // With no package list, the recorded version stays the installed one and m_newVersion stays
    // false, so checkNewVersion will refuse.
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
    // Checked only after the package list reads, so a package with a broken list gets that fault
    // first.
    if (!m_installedListFault.isEmpty())
        return refuse(PackageFault::InstalledListUnreadable, kVersionListName, QString(),
                      m_installedListFault);
    m_newVersion = version != m_recordedVersion;
    m_recordedVersion = version;
    installedList.element(QStringLiteral("Database"))->setChild(QStringLiteral("Version"), version);
    // The staged list is rewritten only when the version changes; otherwise it does not count as
    // changed and is dropped anyway.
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
        // An unreadable installed list matters here only when a database changes.
        if (!m_installedListFault.isEmpty())
            return refuse(PackageFault::InstalledListUnreadable, kVersionListName, QString(),
                          m_installedListFault);
        const QString version = m_databaseVersions.value(name);
        if (version != m_recordedVersion)
            return refuse(PackageFault::DatabaseVersionMismatch, name, version, m_recordedVersion);
    }
    return {};
}

// The databases move only forward, to the version the user was offered, and the recorded
// version names what the databases hold: else the title would show a version no database has
// and the offer would come back at every start, or never again.
PackageCheck PackageChecker::checkNewVersion(const QStringList &changed) const
{
    if (!m_installedListFault.isEmpty())
        return refuse(PackageFault::InstalledListUnreadable, kVersionListName, QString(),
                      m_installedListFault);
    // Equal versions are refused as well: installed 1.2 and recorded 1.2 give DatabaseNotNewer.
    if (CompareVersions(m_installedVersion, m_recordedVersion) >= 0)
        return refuse(PackageFault::DatabaseNotNewer, QString(), m_recordedVersion, m_installedVersion);
    if (m_recordedVersion != m_expected.offeredVersion)
        return refuse(PackageFault::DatabaseNotOffered, QString(), m_recordedVersion,
                      m_expected.offeredVersion);
    // Every database that changes holds the recorded version (checkRecordedVersion).
    if (std::none_of(changed.cbegin(), changed.cend(),
                     [](const QString &name) { return name.endsWith(kDatabaseSuffix); }))
        return refuse(PackageFault::DatabaseMissing, QString(), m_recordedVersion);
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
    // A package whose only change is the version list would move the version without a database,
    // so it is refused.
    if (changed.isEmpty() || changed == QStringList{kVersionListName})
        return refuse(PackageFault::NothingToInstall, QString());
    check = checkRecordedVersion(changed);
    if (check.ok())
        check = checkNewVersion(changed);
    // *files is replaced only when every check passes.
    if (check.ok())
        *files = changed;
    return check;
}

} // namespace

bool IsDatabasePackageEntry(const QString &relative)
{
    // Each listed folder matches both itself and anything below it.
    for (const QLatin1String folder : {QLatin1String("help"), QLatin1String("images")})
        if (relative == folder || relative.startsWith(folder + QLatin1Char('/')))
            return true;
    // All other kinds are accepted only beside the program, not inside a folder.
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
                                  QStringList *files, const PackageExpectation &expected)
{
    // *files is both the list to check and, on success, the list of files that change.
    return PackageChecker(installFolder, stagingFolder, *files, expected).run(files);
}
