/*
 * Finds settings databases in a folder and picks the first one whose splash table has the device
 * type as a title. It also checks a database before use, lists firmware versions, reads batch
 * lists from an ini file and formats the firmware page labels. The queries live at file scope, so
 * CheckSettingsDatabase prepares exactly the statements the other functions run.
 */
#include "link/settingsdb.h"

#include "platform/sqlitedb.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

const char *const kSplashQuery = "select * from splash where title=?";
const char *const kDbVersionQuery = "select a.name, 'ok' as value from dbversion a";
// Binds the controller name first and the splash title second, and returns newest software keys
// first; column 1 is the bootloader version.
const char *const kFirmwareListQuery =
    "select a.key, a.bootloader_version from software a left join controller b on a.controller_key=b.key "
    "left join splash c on b.splash_key=c.key where b.name=? and c.title=? order by a.key desc";
// Takes three bindings, the third being the bootloader version; here it is only prepared, by
// CheckSettingsDatabase.
const char *const kFirmwareImageQuery =
    "select a.version, a.bootloader from software a left join controller b on a.controller_key=b.key "
    "left join splash c on b.splash_key=c.key where b.name=? and c.title=?  and a.bootloader_version=? "
    "order by a.key desc";

QStringList FindSettingsDatabases(const QString &folder)
{
    const QDir dir(folder);
    QStringList paths;
    // Only files directly in the folder are listed, sorted by name, so FindDatabaseForType settles
    // on the alphabetically first match.
    for (const QFileInfo &fi : dir.entryInfoList({QStringLiteral("*_settings.db3")}, QDir::Files, QDir::Name))
        paths << fi.absoluteFilePath();
    return paths;
}

QString BatchListPath(const QString &databasePath)
{
    // Cuts the last 12 characters. For /x/ab_settings.db3 that leaves /x/ab_, giving
    // /x/ab_version_control.ini.
    return databasePath.left(databasePath.size() - 12) + QStringLiteral("version_control.ini");
}

// Open, prepare or step errors are recorded in problems with the file name, and the scan goes on.
// With no match, the path stays empty.
DatabaseMatch FindDatabaseForType(const QStringList &paths, const QString &deviceType)
{
    DatabaseMatch match;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        SqliteDb db;
        if (!db.open(path)) {
            match.problems << QStringLiteral("%1: %2").arg(name, db.errorMessage());
            continue;
        }
        SqliteStatement splash(db, QString::fromLatin1(kSplashQuery));
        if (!splash.ok()) {
            match.problems << QStringLiteral("%1: %2").arg(name, db.errorMessage());
            continue;
        }
        splash.bindText(1, deviceType);
        const SqliteStatement::StepResult found = splash.step();
        // An error is recorded and skipped; a database with no matching row is skipped without a
        // note.
        if (found == SqliteStatement::Error)
            match.problems << QStringLiteral("%1: %2").arg(name, db.errorMessage());
        if (found != SqliteStatement::Row)
            continue;

        match.path = path;
        SqliteStatement version(db, QString::fromLatin1(kDbVersionQuery));
        // The version is set only when dbversion yields a row; column 0 is its name.
        if (version.ok() && version.step() == SqliteStatement::Row)
            match.version = version.columnText(0);
        break;
    }
    return match;
}

namespace
{

// The four tables whose definitions are inspected.
const char *const kSettingsTables[] = {"splash", "dbversion", "controller", "software"};

// A view or trigger runs code of the database's own at every read; a virtual table or a
// generated column does too. A settings database needs none of them: the first such object,
// empty when there is none. *failed when the schema could not be read.
QString firstNonPlainObject(SqliteDb &db, bool *failed)
{
    // Returns column 0 of the first row, or an empty string when there is none. Once a step fails,
    // *failed stays set.
    const auto first = [&db, failed](const char *sql, const char *table) {
        SqliteStatement query(db, QString::fromLatin1(sql));
        if (table)
            query.bindText(1, QString::fromLatin1(table));
        const SqliteStatement::StepResult step = query.step();
        *failed = *failed || step == SqliteStatement::Error;
        return step == SqliteStatement::Row ? query.columnText(0) : QString();
    };
    QString found =
        first("select type || ' ' || name from sqlite_master where type in ('view', 'trigger')", nullptr);
    // Stops at the first object found or the first failed query.
    for (const char *table : kSettingsTables) {
        if (!found.isEmpty() || *failed)
            break;
        // A missing table yields no row and so counts as neither found nor failed.
        found = first("select type || ' ' || name from pragma_table_list "
                      "where schema = 'main' and name = ?1 and type <> 'table'",
                      table);
        if (found.isEmpty())
            found =
                first("select ?1 || '.' || name from pragma_table_xinfo(?1) where hidden in (2, 3)", table);
    }
    return found;
}

} // namespace

DatabaseCheck CheckSettingsDatabase(const QString &path, QDeadlineTimer deadline,
                                    const std::atomic<bool> *stop)
{
    SqliteDb db;
    // An interruption outranks the given outcome, so a check that ran past its deadline or was
    // stopped is never reported as broken.
    const auto outcome = [&db](DatabaseCheck::Outcome broken, const QString &detail = QString()) {
        switch (db.interruption()) {
        case SqliteDb::Interruption::Deadline:
            return DatabaseCheck{DatabaseCheck::TooSlow, QString(), QString()};
        case SqliteDb::Interruption::Stopped:
            return DatabaseCheck{DatabaseCheck::Stopped, QString(), QString()};
        case SqliteDb::Interruption::None:
            break;
        }
        return DatabaseCheck{broken, QString(), detail};
    };
    // The deadline is armed only after opening, so the open itself is not bounded by it.
    if (!db.openReadOnly(path))
        return outcome(DatabaseCheck::Broken, db.errorMessage());
    db.setDeadline(deadline, stop);
    {
        SqliteStatement check(db, QStringLiteral("pragma quick_check"));
        if (!check.ok() || check.step() != SqliteStatement::Row)
            return outcome(DatabaseCheck::Broken, db.errorMessage());
        // A damaged file yields rows describing the damage, and the first of them becomes the
        // detail.
        if (check.columnText(0) != QLatin1String("ok"))
            return outcome(DatabaseCheck::Broken, check.columnText(0));
    }
    bool failed = false;
    const QString nonPlain = firstNonPlainObject(db, &failed);
    // A found object is reported as NotPlain even when a later query failed.
    if (!nonPlain.isEmpty())
        return outcome(DatabaseCheck::NotPlain, nonPlain);
    if (failed)
        return outcome(DatabaseCheck::Broken, db.errorMessage());
    // Preparing alone confirms that the tables and columns these queries name exist; no row is
    // read.
    for (const char *sql : {kSplashQuery, kFirmwareListQuery, kFirmwareImageQuery})
        if (!SqliteStatement(db, QString::fromLatin1(sql)).ok())
            return outcome(DatabaseCheck::Broken, db.errorMessage());
    SqliteStatement versions(db, QString::fromLatin1(kDbVersionQuery));
    if (!versions.ok())
        return outcome(DatabaseCheck::Broken, db.errorMessage());
    const SqliteStatement::StepResult step = versions.step();
    if (step == SqliteStatement::Error)
        return outcome(DatabaseCheck::Broken, db.errorMessage());
    const QString found = step == SqliteStatement::Row ? versions.columnText(0) : QString();
    // Both a missing row and an empty name count as no version.
    if (found.isEmpty())
        return outcome(DatabaseCheck::NoVersion);
    return {DatabaseCheck::Sound, found, QString()};
}

// versions must not be null; error may be. On any failure the list ends up empty and the database
// error is stored.
bool ReadFirmwareVersions(const QString &databasePath, const QString &hardware, const QString &deviceType,
                          QStringList *versions, QString *error)
{
    versions->clear();
    SqliteDb db;
    bool ok = db.open(databasePath);
    if (ok) {
        SqliteStatement query(db, QString::fromLatin1(kFirmwareListQuery));
        ok = query.ok() && query.bindText(1, hardware) && query.bindText(2, deviceType);
        // Starting at Error makes a failed prepare or bind end with ok false, since the final
        // check wants Done.
        SqliteStatement::StepResult r = SqliteStatement::Error;
        while (ok && (r = query.step()) == SqliteStatement::Row)
            *versions << query.columnText(1);
        ok = ok && r == SqliteStatement::Done;
    }
    if (!ok) {
        versions->clear();
        if (error)
            *error = db.errorMessage();
    }
    return ok;
}

// ---- Batch lists

BatchList::BatchList(const QString &path, const QString &deviceType, const QString &hardware)
    : m_ini(path), m_section(SectionName(deviceType, hardware))
{
    // A missing key gives 0 batches, and a count above kMaxBatches is cut to it.
    const int batches = std::min(m_ini.readInteger(m_section, QStringLiteral("batch"), 0), kMaxBatches);
    for (int b = 1; b <= batches; ++b) {
        std::vector<Entry> entries;
        // With versionnum1=3, batch 1 reads version1_1 to version1_3, and each verBeta key with a
        // nonzero value marks its entry as beta.
        const int count =
            std::min(m_ini.readInteger(m_section, QStringLiteral("versionnum%1").arg(b), 0), kMaxVersions);
        for (int j = 1; j <= count; ++j)
            entries.push_back(
                {m_ini.readString(m_section, QStringLiteral("version%1_%2").arg(b).arg(j), QString()),
                 m_ini.readInteger(m_section, QStringLiteral("verBeta%1_%2").arg(b).arg(j), 0) != 0});
        m_batches.push_back(std::move(entries));
    }
}

QString BatchList::SectionName(const QString &deviceType, const QString &hardware)
{
    // One space separates type and hardware in the section name.
    return deviceType + QLatin1Char(' ') + hardware;
}

int BatchList::versionCount(int batch) const
{
    // Batches are numbered from 1; an out-of-range batch gives 0, so version returns empty and
    // isBeta returns false for it.
    return batch >= 1 && batch <= batchCount() ? int(m_batches[size_t(batch - 1)].size()) : 0;
}

QString BatchList::version(int batch, int index) const
{
    return index >= 1 && index <= versionCount(batch)
               ? m_batches[size_t(batch - 1)][size_t(index - 1)].version
               : QString();
}

bool BatchList::isBeta(int batch, int index) const
{
    return index >= 1 && index <= versionCount(batch) && m_batches[size_t(batch - 1)][size_t(index - 1)].beta;
}

int BatchList::indexIn(int batch, const QString &version) const
{
    // Returns the first matching 1-based index, so a duplicate resolves to its earlier entry; 0
    // when the version is absent.
    for (int j = 1; j <= versionCount(batch); ++j)
        if (this->version(batch, j) == version)
            return j;
    return 0;
}

int BatchList::batchOf(const QString &version) const
{
    // Returns the first batch that lists the version, or 0.
    for (int b = 1; b <= batchCount(); ++b)
        if (indexIn(b, version) > 0)
            return b;
    return 0;
}

QString BatchList::up(int batch) const
{
    // Up and down are read from the ini on every call, for any batch number, without a range
    // check.
    return m_ini.readString(m_section, QStringLiteral("up%1").arg(batch), QString());
}

QString BatchList::down(int batch) const
{
    return m_ini.readString(m_section, QStringLiteral("down%1").arg(batch), QString());
}

QString BatchList::readme(const QString &langPrefix, const QString &version) const
{
    // A prefix en_ and version V1 read the key en_V1_readme.
    return m_ini.readString(m_section, langPrefix + version + QStringLiteral("_readme"), QString());
}

// ---- Firmware page contents

QString DisplayVersion(const QString &version, const QString &hardware)
{
    if (!version.startsWith(QLatin1String("VR")) || hardware == QLatin1String("QJ520_V1.00719KT") ||
        hardware == QLatin1String("QJ520_V2.00719KT"))
        return version;
    // VR1.2 becomes KS1.2 for all but the two listed hardware codes.
    return QStringLiteral("KS") + version.mid(2);
}

QString HardwareModelName(const QString &hardware)
{
    static const std::pair<const char *, const char *> names[] = {
        {"QJ540V1_120719KT", "QXM-DV100A"},
        {"QJ560_V1.00719KT", "QXM-DV130A"},
        {"QXM-DV80A00719KT", "QXM-DV80A"},
    };
    for (const auto &[code, name] : names)
        if (hardware == QLatin1String(code))
            return QString::fromLatin1(name);
    // Unknown codes come back unchanged.
    return hardware;
}

QString DatabaseVersionLabel(const QString &caption, const QString &databaseVersion,
                             const QString &installedVersion, bool chinese)
{
    // A database version without a hyphen is shown as it is; otherwise the installed version is
    // shown instead.
    if (!databaseVersion.contains(QLatin1Char('-')))
        return caption + QLatin1Char(' ') + databaseVersion;
    if (chinese)
        return caption + QLatin1Char(' ') + installedVersion;
    // 2018-05-21 is shown as 05-21-2018.
    const qsizetype hyphen = installedVersion.indexOf(QLatin1Char('-'));
    // Takes the five characters after the first hyphen, then the first four characters. With no
    // hyphen, indexOf gives -1 and the first five characters are taken.
    return caption + QLatin1Char(' ') + installedVersion.mid(hyphen + 1, 5) + QLatin1Char('-') +
           installedVersion.left(4);
}
