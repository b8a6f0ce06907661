/*
 * Tests how settings databases are found by file name, how the first one holding a device type is
 * chosen, how a controller's firmware versions are read, how the batch list beside each database
 * is parsed, and how both become the offered upgrade list and the shown names. The fixture gives
 * each test a fresh temporary directory: write() puts raw bytes there, and batches() writes a
 * batch list under the section [T H] and reads it back. MakeDatabase takes the database's version
 * text second, then rows of type, hardware and firmware version.
 */
#include "dbfixture.h"
#include "link/firmwaretarget.h"
#include "link/settingsdb.h"
#include "platform/sqlitedb.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class SettingsDbTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Replaces the file's whole contents; an empty array leaves a zero-byte file.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Writes a batch list with the section [T H] and CR LF endings, then reads it for the given
    // type and hardware; any other pair finds no section.
    BatchList batches(const QByteArray &body, const QString &type = "T", const QString &hw = "H")
    {
        write("x_version_control.ini", "[T H]\r\n" + body);
        return BatchList(path("x_version_control.ini"), type, hw);
    }
    QTemporaryDir dir;
};

TEST_F(SettingsDbTest, ListsOnlySettingsDatabasesByName)
{
    // Only files, not directories, ending in _settings.db3 are listed, sorted by name; bare
    // settings.db3, a .bak copy and other files are left out.
    for (const char *name :
         {"b_settings.db3", "a_settings.db3", "settings.db3", "c_settings.db3.bak", "notes.txt"})
        write(name, "");
    QDir().mkdir(path("d_settings.db3"));
    EXPECT_EQ(FindSettingsDatabases(dir.path()),
              QStringList({path("a_settings.db3"), path("b_settings.db3")}));
    // The batch list sits beside its database, with _settings.db3 replaced by
    // _version_control.ini.
    EXPECT_EQ(BatchListPath("/p/air_settings.db3"), "/p/air_version_control.ini");
}

TEST_F(SettingsDbTest, OpeningNeverCreatesADatabase)
{
    SqliteDb db;
    EXPECT_FALSE(db.open(path("missing_settings.db3")));
    EXPECT_FALSE(QFile::exists(path("missing_settings.db3")));
    EXPECT_FALSE(db.errorMessage().isEmpty());
    EXPECT_FALSE(db.open(QString()));
}

TEST_F(SettingsDbTest, ChoosesTheFirstDatabaseThatKnowsTheType)
{
    MakeDatabase(path("a_settings.db3"), "2018-05-21", {{"AIRPLANE", "QJ560_V1.00719KT", "G1.20"}});
    MakeDatabase(path("b_settings.db3"), "V3.2", {{"CAR_ESC", "QJ710SD_V1.2", "C1.05"}});
    // c also knows CAR_ESC, but b comes first in name order and wins.
    MakeDatabase(path("c_settings.db3"), "V9", {{"CAR_ESC", "QJ710SD_V1.2", "C1.05"}});
    const QStringList all = FindSettingsDatabases(dir.path());
    struct {
        const char *type;
        const char *chosen;
        const char *version;
    } cases[] = {
        {"AIRPLANE", "a_settings.db3", "2018-05-21"},
        {"CAR_ESC", "b_settings.db3", "V3.2"},
        {"BOAT_ESC", "", ""},
        {"airplane", "", ""}, // device types compare exactly
    };
    for (const auto &c : cases) {
        const DatabaseMatch m = FindDatabaseForType(all, c.type);
        EXPECT_EQ(m.path, *c.chosen ? path(c.chosen) : QString()) << c.type;
        EXPECT_EQ(m.version, c.version) << c.type;
        EXPECT_TRUE(m.problems.isEmpty());
    }
}

TEST_F(SettingsDbTest, UnreadableDatabasesAreReportedAndSkipped)
{
    // Four files in name order: random bytes, a database with its splash table dropped, an empty
    // file and a good database. The first three are each reported with their file name and the
    // SQLite message, then skipped.
    write("a_settings.db3", QByteArray(4096, '\x17'));
    MakeDatabase(path("b_settings.db3"), "x", {});
    {
        SqliteDb db; // a real database without the splash table
        ASSERT_TRUE(db.open(path("b_settings.db3")));
        SqliteStatement drop(db, "drop table splash");
        // The statement and connection end with the block, before the lookup opens the file again.
        ASSERT_EQ(drop.step(), SqliteStatement::Done);
    }
    write("c_settings.db3", ""); // an empty file reads as an empty database
    MakeDatabase(path("d_settings.db3"), "2026-12-01", {{"AIRPLANE", "QJ560_V1.00719KT", "G1.20"}});

    const DatabaseMatch m = FindDatabaseForType(FindSettingsDatabases(dir.path()), "AIRPLANE");
    EXPECT_EQ(m.path, path("d_settings.db3"));
    EXPECT_EQ(m.version, "2026-12-01");
    EXPECT_EQ(m.problems,
              QStringList({"a_settings.db3: file is not a database", "b_settings.db3: no such table: splash",
                           "c_settings.db3: no such table: splash"}));
}

TEST_F(SettingsDbTest, FirmwareVersionsOfOneControllerNewestFirst)
{
    // Only rows for hardware H1 and type AIRPLANE count; later rows come first, and a trailing @
    // stays in the text.
    MakeDatabase(path("a_settings.db3"), "v",
                 {{"AIRPLANE", "H1", "1.0"},
                  {"AIRPLANE", "H2", "9.9"},
                  {"AIRPLANE", "H1", "1.1"},
                  {"OTHER", "H1", "7.7"},
                  {"AIRPLANE", "H1", "1.2@"}});
    QStringList versions;
    ASSERT_TRUE(ReadFirmwareVersions(path("a_settings.db3"), "H1", "AIRPLANE", &versions));
    EXPECT_EQ(versions, QStringList({"1.2@", "1.1", "1.0"}));
    ASSERT_TRUE(ReadFirmwareVersions(path("a_settings.db3"), "H3", "AIRPLANE", &versions));
    EXPECT_TRUE(versions.isEmpty());

    QString error;
    write("z_settings.db3", "not a database");
    EXPECT_FALSE(ReadFirmwareVersions(path("z_settings.db3"), "H1", "AIRPLANE", &versions, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadFirmwareVersions(QString(), "H1", "AIRPLANE", &versions));
}

TEST_F(SettingsDbTest, BatchListReading)
{
    // 0x2 and $2 both read as 2; verBeta counts only a number, so 1 marks a beta and yes does not.
    // A is listed in both batches and batchOf gives the lower one; names compare case-sensitively,
    // and an unknown version gives 0.
    const BatchList b =
        batches("batch=0x2\r\nversionnum1=$2\r\nversion1_1=A\r\nversion1_2=B\r\nverBeta1_2=1\r\n"
                "versionnum2=2\r\nversion2_1=C\r\nversion2_2=A\r\nverBeta2_1=yes\r\n"
                "up1=U\r\ndown2=D\r\nengB_readme=Note\r\nchtB_readme=說明\r\n");
    EXPECT_EQ(b.batchCount(), 2);
    EXPECT_EQ(b.versionCount(1), 2);
    EXPECT_EQ(b.version(2, 1), "C");
    EXPECT_TRUE(b.isBeta(1, 2));
    EXPECT_FALSE(b.isBeta(2, 1)); // a word is no number
    EXPECT_EQ(b.batchOf("A"), 1); // the lowest batch wins
    EXPECT_EQ(b.batchOf("C"), 2);
    EXPECT_EQ(b.batchOf("c"), 0);
    EXPECT_EQ(b.up(1), "U");
    EXPECT_EQ(b.down(2), "D");
    EXPECT_EQ(b.down(1), "");
    // Notes are keyed by language and version; a language without one gives an empty text.
    EXPECT_EQ(b.readme("cht", "B"), "說明");
    EXPECT_EQ(b.readme("de", "B"), "");

    // A count that is no number, a missing section and a missing file all give no batches.
    EXPECT_EQ(batches("batch=two\r\n").batchCount(), 0);
    EXPECT_EQ(batches("batch=2\r\n", "T", "other").batchCount(), 0);
    EXPECT_EQ(BatchList(path("missing_version_control.ini"), "T", "H").batchCount(), 0);
}

TEST_F(SettingsDbTest, BrokenCountsDoNotStallTheReader)
{
    const BatchList b = batches("batch=2147483647\r\nversionnum1=2147483647\r\nversion1_1=A\r\n"
                                "versionnum2=-5\r\n");
    // Huge counts are capped at kMaxBatches and kMaxVersions, and a negative one reads as 0, so
    // loops over them stay short while A is still found.
    EXPECT_EQ(b.batchCount(), BatchList::kMaxBatches);
    EXPECT_EQ(b.versionCount(1), BatchList::kMaxVersions);
    EXPECT_EQ(b.versionCount(2), 0);
    EXPECT_EQ(b.batchOf("A"), 1);
}

TEST_F(SettingsDbTest, FirmwareTargetsFollowTheCurrentBatch)
{
    // batch=2, so the third batch listed is not read and E belongs to no batch.
    const QByteArray list = "batch=2\r\nversionnum1=2\r\nversion1_1=A\r\nversion1_2=B\r\nverBeta1_2=1\r\n"
                            "versionnum2=3\r\nversion2_1=C\r\nversion2_2=A\r\nversion2_3=VR1.3\r\n"
                            "versionnum3=1\r\nversion3_1=E\r\n";
    struct {
        const char *firmware;
        const char *hardware;
        QStringList rows;
        QStringList entries;
        const char *shown;
        bool listable;
    } cases[] = {
        {"A", "H", {"C", "B", "A"}, {"B (Beta)", "A"}, "A", true},
        {"B", "H", {"C", "B", "A"}, {"B (Beta)", "A"}, "B (Beta)", true},
        {"C", "H", {"VR1.3", "C", "B", "A"}, {"KS1.3", "C", "A"}, "C", true},
        {"C", "QJ520_V2.00719KT", {"VR1.3", "C"}, {"VR1.3", "C"}, "C", true},
        {"C", "QJ520_V1.00719KT", {"VR1.3"}, {"VR1.3"}, "C", true},
        {"C", "H", {"C@", "A$", ""}, {}, "C", false},
        {"B", "H", {"B@"}, {}, "B", false}, // no beta mark without a listable version
        {"Z", "H", {"C", "B", "A"}, {}, "Z", true},
        {"E", "H", {"C", "B", "A"}, {}, "E", true}, // batch 3 is not counted
        {"VR1.3", "H", {"VR1.3"}, {"KS1.3"}, "KS1.3", true},
    };
    // Traced: current A is in batch 1, so of rows C, B, A only B, marked beta, and A are offered.
    // Current C is in batch 2: B drops out, and VR1.3 shows as KS1.3 for hardware H but keeps its
    // name for the two coded hardwares. Rows ending in @ or $, or left empty, offer nothing and
    // clear listable; a current version in no batch gives an empty but listable list.
    const BatchList b = batches(list);
    for (const auto &c : cases) {
        const FirmwareTargets ch = BuildFirmwareTargets(c.rows, b, c.firmware, c.hardware);
        EXPECT_EQ(ch.shownTexts(), c.entries) << c.firmware << " " << c.hardware;
        EXPECT_EQ(ch.firmwareShown, c.shown) << c.firmware << " " << c.hardware;
        EXPECT_EQ(ch.listable, c.listable) << c.firmware << " " << c.hardware;
    }
}

TEST_F(SettingsDbTest, ShownNames)
{
    const std::pair<const char *, const char *> models[] = {{"QJ540V1_120719KT", "QXM-DV100A"},
                                                            {"QJ560_V1.00719KT", "QXM-DV130A"},
                                                            {"QXM-DV80A00719KT", "QXM-DV80A"},
                                                            {"QJ710SD_V1.2", "QJ710SD_V1.2"},
                                                            {"", ""}};
    // Some hardware codes show as another model name; others, and the empty code, stay as given.
    for (const auto &[code, shown] : models)
        EXPECT_EQ(HardwareModelName(code), shown);

    struct {
        const char *db, *installed;
        bool chinese;
        const char *label;
    } labels[] = {
        {"2018-05-21", "2018-06-02", false, "Version: 06-02-2018"},
        {"2018-05-21", "2018-06-02", true, "Version: 2018-06-02"},
        {"V3.2", "2018-06-02", false, "Version: V3.2"},
        {"V3.2", "2018-06-02", true, "Version: V3.2"},
        {"x-y", "", false, "Version: -"},
    };
    // Traced: a database version with dashes is replaced by the installed date, reordered to
    // month-day-year unless Chinese is shown; a version like V3.2 is shown as stored; without an
    // installed date the label ends in a dash.
    for (const auto &l : labels)
        EXPECT_EQ(DatabaseVersionLabel("Version:", l.db, l.installed, l.chinese), l.label) << l.db;
}

} // namespace
