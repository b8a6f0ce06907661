#include "tools/packagefiles.h"

#include "link/settingsdb.h"
#include "pages/modelloader.h"
#include "pages/pagevalues.h"
#include "platform/inifile.h"
#include "platform/sqlitedb.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace
{

const QString kCommon = QStringLiteral("common");
// How the four interface languages spell their [common] texts.
const char *const kLanguagePrefixes[] = {"eng", "de", "cht", "jp"};

PackageCheck refuse(PackageFault fault, const QString &file, const QString &item = QString(),
                    const QString &section = QString(), const QString &detail = QString())
{
    return {fault, file, item, section, detail};
}

bool isText(const QString &key, const char *prefix)
{
    return key.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool isCommon(const QString &section)
{
    return section.compare(kCommon, Qt::CaseInsensitive) == 0;
}

// Texts of every language, and every text the installed file holds.
PackageCheck checkTexts(const IniFile &package, const IniFile &installed, const QString &file)
{
    const QStringList keys = package.keys(kCommon);
    for (const char *prefix : kLanguagePrefixes)
        if (std::none_of(keys.cbegin(), keys.cend(),
                         [prefix](const QString &k) { return isText(k, prefix); }))
            return refuse(PackageFault::LangIniNoTexts, file, QLatin1String(prefix));
    for (const QString &key : installed.keys(kCommon))
        for (const char *prefix : kLanguagePrefixes)
            if (isText(key, prefix) && !package.valueExists(kCommon, key))
                return refuse(PackageFault::LangIniTextMissing, file, key);
    return {};
}

// The parameters a model shows: listed on one of its pages, of a kind that gets a row.
QSet<int> shownParameters(const VERSION &model)
{
    QSet<int> shown;
    for (const int k : ListedParameters(model))
        if (model.items[size_t(k)]._mode != imHidden)
            shown.insert(k);
    return shown;
}

// The package's model of `section` keeps every page and every parameter of the installed one,
// and shows each parameter the installed one shows: a section reduced to its headers, or to
// "item=0", would leave the controllers of that model with nothing to set.
PackageCheck checkModelKept(const IniFile &package, const IniFile &installed, const QString &section,
                            const QString &file)
{
    VERSION before, after;
    ReadParameterModel(installed, section, before, nullptr);
    ReadParameterModel(package, section, after, nullptr);
    if (after.tab < before.tab)
        return refuse(PackageFault::LangIniModelLosesPage, file, QString::number(after.tab + 1), section);
    const QSet<int> shownBefore = shownParameters(before), shownAfter = shownParameters(after);
    for (int k = 0; k < before.item; ++k)
        if (k >= after.item || (shownBefore.contains(k) && !shownAfter.contains(k)))
            return refuse(PackageFault::LangIniModelLosesItem, file, QString::number(k + 1), section);
    return {};
}

// A package may add models, never drop one or any of its pages and parameters; each one loads
// without a fault to mend.
PackageCheck checkModels(const IniFile &package, const IniFile &installed, const QString &file)
{
    for (const QString &section : installed.sections()) {
        if (isCommon(section))
            continue;
        if (!package.sectionExists(section))
            return refuse(PackageFault::LangIniModelMissing, file, QString(), section);
        const PackageCheck kept = checkModelKept(package, installed, section, file);
        if (!kept.ok())
            return kept;
    }
    QSet<QString> seen;
    for (const QString &section : package.sections()) {
        // A repeated section reads as its first one.
        if (isCommon(section) || seen.contains(section.toLower()))
            continue;
        seen.insert(section.toLower());
        VERSION model;
        ModelLoadNotes notes;
        ReadParameterModel(package, section, model, &notes);
        if (!notes.problems.empty())
            return refuse(PackageFault::LangIniModelError, file, QString(), section,
                          notes.problems.front().inEnglish());
    }
    return {};
}

// The user's keys as the installed file holds them; those it lacks keep the package's value.
void takeUserKeys(IniFile &package, const IniFile &installed)
{
    for (const QString &key : UserLangIniKeys())
        if (installed.valueExists(kCommon, key))
            package.writeString(kCommon, key, installed.readString(kCommon, key, QString()));
}

// Firmware versions the database holds for one controller (device type and hardware code).
bool databaseVersions(SqliteDb &db, const QString &type, const QString &hardware, QSet<QString> *versions)
{
    SqliteStatement query(db, QString::fromLatin1(kFirmwareListQuery));
    if (!query.ok() || !query.bindText(1, hardware) || !query.bindText(2, type))
        return false;
    SqliteStatement::StepResult step;
    while ((step = query.step()) == SqliteStatement::Row)
        versions->insert(query.columnText(1));
    return step == SqliteStatement::Done;
}

// The versions a controller section names: its batches' versions and interim versions. False
// when the section is no batch section the firmware page could read whole.
bool namedVersions(const IniFile &list, const QString &section, QStringList *names)
{
    const int batches = list.readInteger(section, QStringLiteral("batch"), -1);
    if (batches < 0 || batches > BatchList::kMaxBatches)
        return false;
    for (int b = 1; b <= batches; ++b) {
        const int count = list.readInteger(section, QStringLiteral("versionnum%1").arg(b), -1);
        if (count < 1 || count > BatchList::kMaxVersions)
            return false;
        for (int j = 1; j <= count; ++j) {
            const QString version =
                list.readString(section, QStringLiteral("version%1_%2").arg(b).arg(j), QString());
            if (version.isEmpty())
                return false;
            *names << version;
        }
        for (const char *interim : {"up%1", "down%1"}) {
            const QString version = list.readString(section, QString::fromLatin1(interim).arg(b), QString());
            if (!version.isEmpty())
                *names << version;
        }
    }
    return true;
}

} // namespace

PackageCheck CheckPackageLangIni(const QString &staged, const QString &installedPath)
{
    const QString file = QStringLiteral("lang.ini");
    if (QFileInfo(staged).size() > kMaxPackageLangIniBytes)
        return refuse(PackageFault::LangIniTooLarge, file);
    IniFile package;
    QString why;
    if (!package.load(staged, &why))
        return refuse(PackageFault::LangIniUnreadable, file, QString(), QString(), why);
    IniFile installed;
    installed.load(installedPath); // a missing or unreadable one holds nothing to keep
    PackageCheck check = checkTexts(package, installed, file);
    if (check.ok())
        check = checkModels(package, installed, file);
    if (!check.ok())
        return check;
    takeUserKeys(package, installed);
    if (!package.save(&why))
        return refuse(PackageFault::CannotWrite, file, QString(), QString(), why);
    return {};
}

PackageCheck CheckPackageBatchList(const QString &staged, const QString &name, const QString &database,
                                   QDeadlineTimer deadline, const std::atomic<bool> *stop)
{
    IniFile list;
    QString why;
    if (!list.load(staged, &why))
        return refuse(PackageFault::BatchListUnreadable, name, QString(), QString(), why);
    if (list.loadStatus() != IniFile::LoadStatus::Loaded)
        return refuse(PackageFault::BatchListEmpty, name);
    const QString databaseName = QFileInfo(database).fileName();
    SqliteDb db;
    const bool opened = db.openReadOnly(database);
    db.setDeadline(deadline, stop);
    for (const QString &section : list.sections()) {
        const qsizetype blank = section.indexOf(QLatin1Char(' '));
        QStringList names;
        if (blank <= 0 || blank == section.size() - 1 || !namedVersions(list, section, &names))
            return refuse(PackageFault::BatchListMalformed, name, QString(), section);
        QSet<QString> held;
        if (!opened || !databaseVersions(db, section.left(blank), section.mid(blank + 1), &held))
            held.clear(); // a database that cannot be asked holds none of them
        if (db.interruption() == SqliteDb::Interruption::Stopped)
            return refuse(PackageFault::Stopped, name);
        if (db.interruption() == SqliteDb::Interruption::Deadline)
            return refuse(PackageFault::DatabaseTooSlow, databaseName);
        for (const QString &version : names)
            if (!held.contains(version))
                return refuse(PackageFault::BatchListVersionMissing, name, version, section, databaseName);
    }
    return {};
}

const QStringList &UserLangIniKeys()
{
    // Written by the language menu and the calculator at exit, and by the set-up sheet dialog;
    // "autoupdate" and "updatehost" are the user's to set.
    static const QStringList keys = [] {
        QStringList k = {QStringLiteral("lang"), QStringLiteral("autoupdate"), QStringLiteral("updatehost")};
        for (int n = 1; n <= 19; ++n)
            k << QStringLiteral("cacl%1").arg(n);
        for (const char *choice : {"track", "traction", "surface", "type", "ecs", "rotor"})
            k << QStringLiteral("export_%1_index").arg(QLatin1String(choice));
        k << QStringLiteral("export_ecs_typed") << QStringLiteral("export_rotor_typed");
        return k;
    }();
    return keys;
}
