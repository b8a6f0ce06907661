// Which entries a database package may hold, and what its files must be before they replace
// the installed ones: checked against a real program folder with the shipped files.
#include "platform/inifile.h"
#include "platform/texts.h"
#include "support/shippedfiles.h"
#include "tools/databasepackage.h"
#include "tools/packagefiles.h"
#include "tools/versionlist.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace
{

// Each path is relative to the package root and uses '/' separators. The cases show that names
// match exactly and by case ("LANG.INI" and "Help/x.html" fail). A name that only starts like an
// allowed one fails too ("imagesx", "helpers/x", "airplane_settings.db3.so"). An allowed file name
// under a folder it does not belong to fails ("db/airplane_settings.db3"). A bare folder name such
// as "help" or "images" passes on its own.
TEST(DatabasePackageEntries, OnlyTheKindsOfFileADatabasePackageNeeds)
{
    // Both "airplane_settings.db3" and "_settings.db3" pass, so in these cases acceptance does not
    // depend on there being text before "_settings.db3".
    const std::pair<const char *, bool> cases[] = {
        {"airplane_settings.db3", true},
        {"_settings.db3", true},
        {"airplane_version_control.ini", true},
        {"version_control.xml", true},
        {"lang.ini", true},
        {"help", true},
        {"help/help_en.html", true},
        {"help/pictures/a.png", true},
        {"images", true},
        {"images/logo.png", true},
        {"imageformats", false},
        {"imageformats/libqevil.so", false},
        {"platforms/libqxcb.so", false},
        {"qt.conf", false},
        {"quendral", false},
        {"quendral-boxsim", false},
        {"libquendral.so", false},
        {"db/airplane_settings.db3", false},
        {"Help/x.html", false},
        {"LANG.INI", false},
        {"airplane_settings.db3.so", false},
        {"helpers/x", false},
        {"imagesx", false},
    };
    // The name is streamed into the failure message, so a failing case names itself.
    for (const auto &[name, allowed] : cases)
        EXPECT_EQ(IsDatabasePackageEntry(QString::fromUtf8(name)), allowed) << name;
}

// Builds a version list holding only the two versions these tests vary: the program's under
// Software and the database's under Database. Both arguments are read as Latin-1, so they must be
// plain ASCII.
QByteArray versionList(const char *program, const char *database)
{
    return QStringLiteral("<VersionControl><Software><Version>%1</Version></Software>"
                          "<Database><Version>%2</Version></Database></VersionControl>")
        .arg(QLatin1String(program), QLatin1String(database))
        .toUtf8();
}

// Gives the same bytes for the same size and seed, so a case built on noise reproduces on every
// run. Each byte is the low 8 bits of one mt19937 draw.
QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

// The lines of an ini text without those `drop` selects.
QByteArray withoutLines(const QByteArray &text, const std::function<bool(const QByteArray &)> &drop)
{
    // Splitting on '\n' leaves any '\r' on its line, so a CRLF text keeps its "\r\n" endings.
    QByteArray out;
    for (const QByteArray &line : text.split('\n'))
        if (!drop(line))
            out += line + '\n';
    // Each kept line got a '\n' back; this removes the one after the last line. An empty result
    // stays empty, because chop on an empty array does nothing.
    out.chop(1);
    return out;
}

// Tests stage files into a temporary folder that stands for the unpacked package, then call
// check() against the installed program folder. m_staged holds the names staged since the last
// check, in the order they were first staged. The files themselves stay on disk in staging from
// one round to the next.
class DatabasePackageCheck : public ::testing::Test
{
protected:
    void stage(const QString &name, const QByteArray &bytes)
    {
        // Creates a subfolder such as "help" for "help/help_en.html" before the file is opened.
        // For a bare name the path is "." and nothing is created.
        QDir(staging.path()).mkpath(QFileInfo(name).path());
        QFile f(staging.filePath(name));
        // ASSERT in a void helper returns only from stage(), not from the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Staging a name again overwrites its bytes but keeps its first position. The expected
        // file lists later follow that first-staged order, not alphabetical order.
        if (!m_staged.contains(name))
            m_staged << name;
    }
    QByteArray staged(const QString &name) const
    {
        QFile f(staging.filePath(name));
        // A missing file reads as an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Checks what was staged since the last check, as the update that offered `offered`;
    // *files: what is left to install.
    PackageCheck check(QStringList *files = nullptr)
    {
        // CheckDatabasePackage gets a copy of the names, which it may shrink to the files left to
        // install. The braces pass `offered` as the only offered version.
        QStringList left = m_staged;
        const PackageCheck result =
            CheckDatabasePackage(installed.path(QString()), staging.path(), &left, {offered});
        if (files)
            *files = left;
        // Clearing here means the next check sees only names staged after this one, even if this
        // check failed.
        m_staged.clear();
        return result;
    }
    // The shipped airplane database holding `version`, and what else `sql` does to it.
    QByteArray airplaneDatabase(const char *version, const char *sql = "")
    {
        // The shipped database is copied under a scratch name in staging and changed there with
        // sqlite, so the installed database is untouched.
        const QString copy = staging.filePath(QStringLiteral("copy.db3"));
        // QFile::copy does not overwrite an existing file, so a leftover copy is removed first.
        QFile::remove(copy);
        QFile::copy(installed.path(QStringLiteral("airplane_settings.db3")), copy);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(copy.toUtf8().constData(), &db), SQLITE_OK);
        // The version is set on every dbversion row, then `sql` runs after it in the same exec. So
        // "delete from dbversion;" leaves a database with no version at all.
        const QByteArray update = QByteArray("update dbversion set name = '") + version + "';" + sql;
        // sqlite3_exec runs each statement of the text in turn. A failure is reported through
        // EXPECT, which does not stop the test.
        EXPECT_EQ(sqlite3_exec(db, update.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile f(copy);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        // The scratch file is deleted once its bytes are read, so no stray file stays in the
        // staging folder.
        f.remove();
        return bytes;
    }

    ShippedFiles installed; // the program folder with the shipped files (database 2026-12-01)
    QTemporaryDir staging;
    QString offered = QStringLiteral("2027-01-15");

private:
    QStringList m_staged;
};

// A lang.ini that would lose the user texts of a language or a controller's pages is refused;
// the installed one stays as it is.
TEST_F(DatabasePackageCheck, ALangIniMustKeepTheTextsOfEveryLanguageAndEveryModel)
{
    // Each case stages lang.ini alone, so its fault comes from the lang.ini rules. After each case
    // the installed lang.ini is compared byte for byte with the shipped one.
    const QByteArray shipped = installed.read(QStringLiteral("lang.ini"));
    QByteArray brokenModel = shipped;
    // Only the tab value of one model section rises. The cases expect this to be reported as
    // LangIniModelError for that section, not as a lost page.
    brokenModel.replace("[AIRPLANE QJ560]\r\nname=Glider ESC QJ560\r\ndemo=1\r\ntab=1\r\n",
                        "[AIRPLANE QJ560]\r\nname=Glider ESC QJ560\r\ndemo=1\r\ntab=9\r\n");
    // QByteArray::replace does nothing when the text is absent, so this guards that the edit took
    // effect and the case tests what it claims.
    ASSERT_NE(brokenModel, shipped);
    // The same model with fewer pages, with a parameter hidden, and with a parameter off its
    // page: each would take from the controllers of that model what they show now.
    QByteArray pageLess = shipped, hiddenItem = shipped, unlisted = shipped;
    pageLess.replace(
        "[AIRPLANE_PID QJ540V1_120719KT P2.05]\r\nname=PID airplane ESC QJ540 (P2.05)\r\ndemo=0\r\n"
        "tab=2\r\n",
        "[AIRPLANE_PID QJ540V1_120719KT P2.05]\r\nname=PID airplane ESC QJ540 (P2.05)\r\ndemo=0\r\n"
        "tab=1\r\n");
    // replace changes every matching line. The case expects the fault in section "AIRPLANE QJ560"
    // with item "2".
    hiddenItem.replace("\r\nitem2_mode=0\r\n", "\r\nitem2_mode=7\r\n");
    unlisted.replace("\r\ntab1_group=0,1,2,3\r\n", "\r\ntab1_group=0,2,3\r\n");
    for (const QByteArray *changed : {&pageLess, &hiddenItem, &unlisted})
        ASSERT_NE(*changed, shipped);
    // The model is removed through IniFile and the file is serialized again, so the rest of this
    // text is whatever serialize writes, not the shipped bytes.
    IniFile droppedModel;
    droppedModel.parse(shipped);
    droppedModel.eraseSection(QStringLiteral("AIRPLANE_ESC"));
    // item holds a language ("eng", "de"), a text key, or a page or parameter number written as
    // text. section names the model section at fault, or stays empty for faults that concern the
    // file as a whole.
    struct Case {
        const char *what;
        QByteArray langIni;
        PackageFault fault;
        QString item, section;
    } cases[] = {
        {"only [common]", "[common]\r\n", PackageFault::LangIniNoTexts, "eng", ""},
        {"[common] and noise", "[common]\r\n" + randomBytes(60000, 7), PackageFault::LangIniNoTexts, "eng",
         ""},
        {"no German texts", withoutLines(shipped, [](const QByteArray &l) { return l.startsWith("de"); }),
         PackageFault::LangIniNoTexts, "de", ""},
        {"a German text less",
         withoutLines(shipped, [](const QByteArray &l) { return l.startsWith("deTabFirmware="); }),
         PackageFault::LangIniTextMissing, "deTabFirmware", ""},
        {"a model less", droppedModel.serialize(), PackageFault::LangIniModelMissing, "", "AIRPLANE_ESC"},
        {"a broken model", brokenModel, PackageFault::LangIniModelError, "", "AIRPLANE QJ560"},
        {"a page less", pageLess, PackageFault::LangIniModelLosesPage, "2",
         "AIRPLANE_PID QJ540V1_120719KT P2.05"},
        {"a parameter hidden", hiddenItem, PackageFault::LangIniModelLosesItem, "2", "AIRPLANE QJ560"},
        {"a parameter off its page", unlisted, PackageFault::LangIniModelLosesItem, "2",
         "AIRPLANE_PID QJ540V1_120719KT P2.05"},
        {"far too large", shipped + "\r\n;" + QByteArray(kMaxPackageLangIniBytes, 'x'),
         PackageFault::LangIniTooLarge, "", ""},
    };
    // The "far too large" case is the shipped text plus one comment line of
    // kMaxPackageLangIniBytes 'x' bytes, so only its size breaks a rule.
    for (const Case &c : cases) {
        stage(QStringLiteral("lang.ini"), c.langIni);
        const PackageCheck result = check();
        EXPECT_EQ(result.fault, c.fault) << c.what;
        EXPECT_EQ(result.file, "lang.ini") << c.what;
        EXPECT_EQ(result.item, c.item) << c.what;
        EXPECT_EQ(result.section, c.section) << c.what;
        EXPECT_EQ(installed.read(QStringLiteral("lang.ini")), shipped) << c.what;
    }
}

// A lang.ini that keeps everything may add a model and change texts; it takes over the user's
// own keys of the installed file: language, calculator, set-up sheet choices, update setting.
TEST_F(DatabasePackageCheck, ALangIniThatKeepsEverythingTakesOverTheUsersKeys)
{
    // The installed lang.ini gets the user's choices and the package gets a changed title and a
    // new model. The staged file read back after the check shows what would be installed.
    const QByteArray shipped = installed.read(QStringLiteral("lang.ini"));
    IniFile user;
    user.parse(shipped);
    const std::pair<const char *, const char *> choices[] = {
        {"lang", "3"},
        {"autoupdate", "0"},
        {"cacl5", "2507"},
        {"cacl16", "Governor_Low"},
        {"export_track_index", "1"},
        {"export_rotor_index", "13"},
        {"export_rotor_typed", "Thick Magnet 12.9mm"},
    };
    // Each choice is written into [common] of the installed file, so it differs from the shipped
    // value the package carries.
    for (const auto &[key, value] : choices)
        user.writeString(QStringLiteral("common"), QLatin1String(key), QLatin1String(value));
    installed.write(QStringLiteral("lang.ini"), user.serialize());

    // A changed text and a whole new section are both changes the check must let through.
    QByteArray package = shipped;
    package.replace("\r\nengTitle=KORVA TELIM Quendral\r\n", "\r\nengTitle=KORVA TELIM Quendral 2027\r\n");
    package += "\r\n[AIRPLANE QJ570]\r\nname=Glider ESC QJ570\r\ndemo=0\r\ntab=0\r\nitem=0\r\n";
    stage(QStringLiteral("lang.ini"), package);
    // The package also carries a version list and a database of the offered version, as the other
    // passing packages here do.
    stage(QStringLiteral("version_control.xml"), versionList("1.0.0", "2027-01-15"));
    stage(QStringLiteral("airplane_settings.db3"), airplaneDatabase("2027-01-15"));
    QStringList files;
    const PackageCheck result = check(&files);
    // On failure the fault number and section are printed to show which rule refused it.
    ASSERT_TRUE(result.ok()) << int(result.fault) << " " << result.section.toStdString();
    // All three files are left to install, in the order they were staged.
    EXPECT_EQ(files, QStringList({"lang.ini", "version_control.xml", "airplane_settings.db3"}));

    IniFile taken;
    // The merged keys are read from the staged copy, so the check writes its merge into the file
    // that will be installed.
    taken.parse(staged(QStringLiteral("lang.ini")));
    for (const auto &[key, value] : choices)
        EXPECT_EQ(taken.readString(QStringLiteral("common"), QLatin1String(key), QString()), value) << key;
    EXPECT_EQ(taken.readString(QStringLiteral("common"), QStringLiteral("engTitle"), QString()),
              "KORVA TELIM Quendral 2027");
    EXPECT_TRUE(taken.sectionExists(QStringLiteral("AIRPLANE QJ570")));
}

// The program version the install leaves recorded is the installed program's, whatever the
// package's list says; only its database version is taken.
TEST_F(DatabasePackageCheck, OnlyTheDatabaseVersionIsTakenFromAPackagesVersionList)
{
    // The list names program version "9.9.9". Afterwards the staged list records "1.0.0" instead,
    // so the check rewrites the Software version in the staged file.
    stage(QStringLiteral("version_control.xml"), versionList("9.9.9", "2027-01-15"));
    stage(QStringLiteral("airplane_settings.db3"), airplaneDatabase("2027-01-15"));
    QStringList files;
    const PackageCheck result = check(&files);
    ASSERT_TRUE(result.ok()) << int(result.fault);
    EXPECT_EQ(files, QStringList({"version_control.xml", "airplane_settings.db3"}));
    VersionList list;
    ASSERT_TRUE(ParseVersionList(staged(QStringLiteral("version_control.xml")), &list, nullptr));
    EXPECT_EQ(list.element(QStringLiteral("Software"))->child(QStringLiteral("Version")), "1.0.0");
    EXPECT_EQ(list.element(QStringLiteral("Database"))->child(QStringLiteral("Version")), "2027-01-15");
}

// item is the version the package's database holds. detail is the version the list gives, or the
// installed list's when the package has no list.
TEST_F(DatabasePackageCheck, AVersionListThatDisagreesWithItsDatabasesIsRefused)
{
    struct Case {
        const char *what;
        QByteArray list; // empty: the package has none
        QByteArray database;
        PackageFault fault;
        QString item, detail;
    } cases[] = {
        {"a later version than the database's", versionList("1.0.0", "2099-01-01"),
         airplaneDatabase("2027-01-15"), PackageFault::DatabaseVersionMismatch, "2027-01-15", "2099-01-01"},
        {"a database without a list", "", airplaneDatabase("2027-01-15"),
         PackageFault::DatabaseVersionMismatch, "2027-01-15", "2026-12-01"},
        {"no database version",
         "<VersionControl><Software><Version>1.0.0</Version></Software></VersionControl>",
         airplaneDatabase("2027-01-15"), PackageFault::VersionListNoDatabase, "", ""},
        {"a database without its version", versionList("1.0.0", "2027-01-15"),
         airplaneDatabase("2027-01-15", "delete from dbversion;"), PackageFault::DatabaseNoVersion, "", ""},
    };
    // Staging keeps earlier files on disk, so the "database without a list" case still has a
    // version_control.xml there. It expects the installed version as detail, because only names
    // staged in that round are checked.
    for (const Case &c : cases) {
        if (!c.list.isEmpty())
            stage(QStringLiteral("version_control.xml"), c.list);
        stage(QStringLiteral("airplane_settings.db3"), c.database);
        const PackageCheck result = check();
        EXPECT_EQ(result.fault, c.fault) << c.what;
        EXPECT_EQ(result.item, c.item) << c.what;
        EXPECT_EQ(result.detail, c.detail) << c.what;
    }
    // This list is staged alone, with no database in the round, and its unreadable text is
    // reported as VersionListInvalid.
    stage(QStringLiteral("version_control.xml"), "not xml <");
    EXPECT_EQ(check().fault, PackageFault::VersionListInvalid);
}

// A database that runs code of its own when it is read (a view, a trigger, a virtual table, a
// computed column) is refused, whatever it holds besides.
TEST_F(DatabasePackageCheck, ADatabaseWithCodeOfItsOwnIsRefused)
{
    // item names the object at fault: the kind and name for a view or trigger, "virtual" plus the
    // table name, or table.column for a computed column.
    struct Case {
        const char *sql;
        QString item;
    } cases[] = {
        {"create view newest as select * from software order by key desc", "view newest"},
        {"create trigger t after update on dbversion begin delete from software; end", "trigger t"},
        {"drop table dbversion; create virtual table dbversion using fts5(name);"
         "insert into dbversion values ('2027-01-15')",
         "virtual dbversion"},
        {"alter table software add column shown as (bootloader_version || ' (Beta)')", "software.shown"},
    };
    // Each case starts from a fresh copy of the shipped database, so it holds exactly one kind of
    // code. The fts5 case still leaves the offered version in dbversion, so the version rules
    // alone would accept it.
    for (const Case &c : cases) {
        stage(QStringLiteral("version_control.xml"), versionList("1.0.0", "2027-01-15"));
        stage(QStringLiteral("airplane_settings.db3"), airplaneDatabase("2027-01-15", c.sql));
        const PackageCheck result = check();
        EXPECT_EQ(result.fault, PackageFault::DatabaseNotPlain) << c.sql;
        EXPECT_EQ(result.file, "airplane_settings.db3") << c.sql;
        EXPECT_EQ(result.item, c.item) << c.sql;
    }
}

// The databases move only forward, to the version offered, and only with a database of it.
TEST_F(DatabasePackageCheck, APackageBringsANewerDatabaseOfTheOfferedVersion)
{
    // item is the version of the package's database, or the list's version when there is no
    // database. detail is the version it was compared against, either the installed one or the
    // offered one.
    struct Case {
        const char *what;
        const char *list;     // empty: the package has none
        const char *database; // the version of the package's database; empty: none
        PackageFault fault;
        QString item, detail;
        // The default lets the cases omit sql. The one that sets it makes the database bytes
        // differ from the installed ones, so its refusal comes from the version and not from
        // having nothing to install.
        const char *sql = ""; // what else changes in the database
    } cases[] = {
        {"older", "2020-01-01", "2020-01-01", PackageFault::DatabaseNotNewer, "2020-01-01", "2026-12-01"},
        {"the installed version, no list", "", "2026-12-01", PackageFault::DatabaseNotNewer, "2026-12-01",
         "2026-12-01", "update software set released = 'again'"},
        {"newer than offered", "2028-02-01", "2028-02-01", PackageFault::DatabaseNotOffered, "2028-02-01",
         "2027-01-15"},
        {"no database", "2027-01-15", "", PackageFault::DatabaseMissing, "2027-01-15", ""},
        {"the offered one", "2027-01-15", "2027-01-15", PackageFault::None, "", ""},
    };
    for (const Case &c : cases) {
        // *c.list is false only for an empty literal, the "no list" case.
        if (*c.list)
            stage(QStringLiteral("version_control.xml"), versionList("1.0.0", c.list));
        if (*c.database)
            stage(QStringLiteral("airplane_settings.db3"), airplaneDatabase(c.database, c.sql));
        else
            stage(QStringLiteral("help/help_en.html"), "<p>new help</p>");
        const PackageCheck result = check();
        EXPECT_EQ(result.fault, c.fault) << c.what;
        EXPECT_EQ(result.item, c.item) << c.what;
        EXPECT_EQ(result.detail, c.detail) << c.what;
    }
    // Versions compare as texts: "2026-12-1" sorts after the installed "2026-12-01".
    offered = QStringLiteral("2026-12-1");
    stage(QStringLiteral("version_control.xml"), versionList("1.0.0", "2026-12-1"));
    stage(QStringLiteral("airplane_settings.db3"), airplaneDatabase("2026-12-1"));
    // The changed `offered` lasts only to the end of this test, because each TEST_F gets a new
    // fixture.
    EXPECT_TRUE(check().ok());
}

// A package whose files are the installed ones, or that brings a version list alone, installs
// nothing; one that changes a file brings only what changed.
TEST_F(DatabasePackageCheck, APackageThatChangesNothingHasNothingToInstall)
{
    // A version list alone is reported as NothingToInstall.
    stage(QStringLiteral("version_control.xml"), versionList("1.0.0", "2027-01-15"));
    EXPECT_EQ(check().fault, PackageFault::NothingToInstall);

    const QStringList shippedFiles = {
        "lang.ini",          "airplane_settings.db3", "airplane_version_control.ini",
        "help/help_en.html", "images/logo.png",       "version_control.xml"};
    // Every shipped file is staged with its installed bytes. Files are compared by content, so
    // this too has nothing to install.
    for (const QString &name : shippedFiles)
        stage(name, installed.read(name));
    EXPECT_EQ(check().fault, PackageFault::NothingToInstall);

    // The names must be staged again, because the last check cleared them even though the files
    // are still on disk.
    for (const QString &name : shippedFiles)
        stage(name, installed.read(name));
    stage(QStringLiteral("help/help_en.html"), "<p>new help</p>");
    stage(QStringLiteral("version_control.xml"), versionList("1.0.0", "2027-01-15"));
    stage(QStringLiteral("airplane_settings.db3"), airplaneDatabase("2027-01-15"));
    QStringList files;
    EXPECT_TRUE(check(&files).ok());
    // lang.ini, airplane_version_control.ini and images/logo.png are equal to the installed ones
    // and drop out of the list.
    EXPECT_EQ(files, QStringList({"airplane_settings.db3", "help/help_en.html", "version_control.xml"}));
}

// A batch list must read whole, and every version it names (the interim ones too) must be in
// its database: the package's, or else the installed one. Each package brings the offered
// version list.
TEST_F(DatabasePackageCheck, ABatchListNamesOnlyVersionsItsDatabaseHolds)
{
    // This batch list uses '\n' line endings, unlike lang.ini's "\r\n", and the replacements below
    // match that.
    const QString name = QStringLiteral("airplane_version_control.ini");
    const QByteArray shipped = installed.read(name);
    const QByteArray section = "[AIRPLANE QJ560_V1.00719KT]\n";
    const QByteArray g140 = "insert into software (key, controller_key, bootloader_version, version) "
                            "values (106, 1, 'G1.40', 'QJ560-G1.40');";
    QByteArray withG140 = shipped;
    // Raising versionnum1 to 5 and adding version1_5 names G1.40. The g140 statement inserts the
    // software row with bootloader_version G1.40 into the package's database.
    withG140.replace("versionnum1=4\n", "versionnum1=5\nversion1_5=G1.40\n");
    ASSERT_NE(withG140, shipped);
    QByteArray unknownInterim = shipped;
    // A changed up1 value is an interim version. The case expects it to be reported under its own
    // section as missing from the installed database.
    unknownInterim.replace("up1=A2.50\n", "up1=A2.55\n");
    ASSERT_NE(unknownInterim, shipped);
    struct Case {
        const char *what;
        QByteArray list;
        QByteArray database; // empty: the installed one
        PackageFault fault;
        QString item, section;
    } cases[] = {
        {"a new note, its database renewed", shipped + "\n; checked\n", airplaneDatabase("2027-01-15"),
         PackageFault::None, "", ""},
        {"a new version and its database", withG140, airplaneDatabase("2027-01-15", g140.constData()),
         PackageFault::None, "", ""},
        {"a new version, not in the installed database", withG140, "", PackageFault::BatchListVersionMissing,
         "G1.40", "AIRPLANE QJ560_V1.00719KT"},
        {"an interim version it does not hold", unknownInterim, "", PackageFault::BatchListVersionMissing,
         "A2.55", "AIRPLANE_ESC QXM-DV80A00719KT"},
        {"a controller it does not know", "[AIRPLANE QJ999]\nbatch=1\nversionnum1=1\nversion1_1=G1.00\n", "",
         PackageFault::BatchListVersionMissing, "G1.00", "AIRPLANE QJ999"},
        {"no section", "; nothing here\n", "", PackageFault::BatchListEmpty, "", ""},
        {"noise", randomBytes(3000, 11), "", PackageFault::BatchListEmpty, "", ""},
        {"a batch count that is no number", section + "batch=one\n", "", PackageFault::BatchListMalformed, "",
         "AIRPLANE QJ560_V1.00719KT"},
        {"a version missing", section + "batch=1\nversionnum1=2\nversion1_1=G1.00\n", "",
         PackageFault::BatchListMalformed, "", "AIRPLANE QJ560_V1.00719KT"},
        {"a section without hardware", "[AIRPLANE]\nbatch=0\n", "", PackageFault::BatchListMalformed, "",
         "AIRPLANE"},
    };
    // Each round stages the batch list and a version list of the offered version, plus a database
    // only when the case has one.
    for (const Case &c : cases) {
        stage(name, c.list);
        stage(QStringLiteral("version_control.xml"), versionList("1.0.0", "2027-01-15"));
        if (!c.database.isEmpty())
            stage(QStringLiteral("airplane_settings.db3"), c.database);
        const PackageCheck result = check();
        EXPECT_EQ(result.fault, c.fault) << c.what;
        EXPECT_EQ(result.item, c.item) << c.what;
        EXPECT_EQ(result.section, c.section) << c.what;
        // file is checked only on failure, since nothing is asserted about it for a passing
        // result.
        if (!result.ok()) {
            EXPECT_EQ(result.file, name) << c.what;
        }
        // The database is deleted after each round, so a later case that stages none has no
        // package database left in the staging folder.
        QFile::remove(staging.filePath(QStringLiteral("airplane_settings.db3")));
    }
    // A batch list named for glider is staged alone. The fault names that file and reports that it
    // has no database.
    stage(QStringLiteral("glider_version_control.ini"), shipped);
    const PackageCheck orphan = check();
    EXPECT_EQ(orphan.fault, PackageFault::BatchListNoDatabase);
    EXPECT_EQ(orphan.file, "glider_version_control.ini");
}

} // namespace
