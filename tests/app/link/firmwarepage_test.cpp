// The database choice and the firmware page of the main window, against the generated databases.
#include "app/lamp.h"
#include "app/link/firmwarecontroller.h"
#include "app/pages/modeledit.h"
#include "app/window/frminterface.h"
#include "platform/sqlitedb.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"

#include <QDir>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace
{

class FirmwarePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder holds the generated sample databases.
        ASSERT_TRUE(QFile::exists(folder.path("airplane_settings.db3")));
        w = std::make_unique<TfrmInterface>();
        EditModel(w->pages(), [](VERSION &m) { m.tab = 3; });
    }
    // The page for a controller as an identification shows it.
    void identify(const char *type, const char *hardware, const char *firmware, bool settingsRead = true)
    {
        controller = {type, hardware, firmware};
        read = settingsRead;
        w->firmware().SelectDatabase(controller.deviceType);
        w->firmware().ShowDeviceInfo(controller, read);
    }
    QStringList targets() const
    {
        QStringList entries;
        for (int i = 0; i < page::Control<QComboBox>(*w, "cbFirmware")->count(); ++i)
            entries << page::Control<QComboBox>(*w, "cbFirmware")->itemText(i);
        return entries;
    }
    QString log() const { return page::LogText(*w); }
    static QString on() { return Lamp::On; }
    static QString off() { return Lamp::Off; }

    ProgramFolder folder;
    std::unique_ptr<TfrmInterface> w;
    ControllerIdentity controller; // the one last shown
    bool read = false;
};

TEST_F(FirmwarePageTest, SampleControllersFillThePage)
{
    struct {
        const char *type, *hardware, *firmware, *database, *shownHardware, *shownFirmware;
        QStringList targets;
    } cases[] = {
        {"AIRPLANE",
         "QJ560_V1.00719KT",
         "G1.20",
         "airplane_settings.db3",
         "QXM-DV130A",
         "G1.20",
         {"G1.30 (Beta)", "G1.20", "G1.10", "G1.00"}},
        {"AIRPLANE_PID",
         "QJ540V1_120719KT",
         "P2.05",
         "airplane_settings.db3",
         "QXM-DV100A",
         "P2.05",
         {"KS2.10", "P2.05", "P2.00"}},
        {"Veltrion_V4",
         "QJ520_V2.00719KT",
         "VR4.20",
         "series_settings.db3",
         "QJ520_V2.00719KT",
         "VR4.20 (Beta)",
         {"VR4.20 (Beta)", "V4.10", "V4.00"}},
        {"CAR_ESC",
         "QJ710SD_V1.2",
         "C2.01",
         "car_settings.db3",
         "QJ710SD_V1.2",
         "C2.01",
         {"C2.05", "C2.01", "C1.05"}},
        {"AIRPLANE_ESC",
         "QXM-DV80A00719KT",
         "A3.01",
         "airplane_settings.db3",
         "QXM-DV80A",
         "A3.01",
         {"A3.05", "A3.01", "A2.10"}},
    };
    for (const auto &c : cases) {
        identify(c.type, c.hardware, c.firmware);
        EXPECT_EQ(w->firmware().databasePath(), folder.path(c.database)) << c.type;
        EXPECT_EQ(w->firmware().databaseVersion(), "2026-12-01");
        EXPECT_EQ(page::Control<QLabel>(*w, "lVersion")->text(), "Database Version: 12-01-2026");
        EXPECT_EQ(page::Control<QLineEdit>(*w, "eController")->text(), c.type);
        EXPECT_EQ(page::Control<QLineEdit>(*w, "eHardware")->text(), c.shownHardware) << c.type;
        EXPECT_EQ(page::Control<QLineEdit>(*w, "eFirmware")->text(), c.shownFirmware) << c.type;
        EXPECT_EQ(targets(), c.targets) << c.type;
        EXPECT_EQ(page::Control<QComboBox>(*w, "cbFirmware")->currentIndex(), 0);
        for (QWidget *enabled : std::initializer_list<QWidget *>{page::Control<QLineEdit>(*w, "eController"),
                                                                 page::Control<QLineEdit>(*w, "eFirmware"),
                                                                 page::Control<QComboBox>(*w, "cbFirmware")})
            EXPECT_TRUE(enabled->isEnabled()) << c.type << " " << enabled->objectName().toStdString();
        // The buttons themselves follow the identified controller (none here) as well.
        EXPECT_TRUE(w->firmware().upgradeOffered()) << c.type;
        EXPECT_TRUE(w->firmware().listable()) << c.type;
        EXPECT_EQ(w->ui->Circle2->fill(), on()); // the device lamp is the session's: no box here
    }
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

TEST_F(FirmwarePageTest, TheTransferLampWaitsForASettingsRead)
{
    for (const bool read : {false, true}) {
        identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20", read);
        EXPECT_EQ(w->ui->Circle2->fill(), read ? on() : off());
        EXPECT_TRUE(w->firmware().upgradeOffered());
    }
}

TEST_F(FirmwarePageTest, FirmwareOutsideEveryBatchIsOfferedNothing)
{
    identify("AIRPLANE", "QJ560_V1.00719KT", "G0.90");
    EXPECT_EQ(page::Control<QComboBox>(*w, "cbFirmware")->count(), 0);
    EXPECT_FALSE(page::Control<QComboBox>(*w, "cbFirmware")->isEnabled());
    EXPECT_FALSE(w->firmware().upgradeOffered());
    // The database still knows this controller: its settings can be written.
    EXPECT_TRUE(w->firmware().listable());
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eFirmware")->text(), "G0.90");
}

TEST_F(FirmwarePageTest, NoMatchingDatabaseShowsNoneOfThePreviousTargets)
{
    identify("CAR_ESC", "QJ710SD_V1.2", "C1.05");
    ASSERT_EQ(page::Control<QComboBox>(*w, "cbFirmware")->count(), 4);

    identify("BOAT_ESC", "QJ850_YT_V1", "Y1.00");
    EXPECT_TRUE(w->firmware().databasePath().isEmpty());
    EXPECT_TRUE(w->firmware().databaseVersion().isEmpty());
    EXPECT_EQ(page::Control<QLabel>(*w, "lVersion")->text(), "");
    EXPECT_EQ(page::Control<QComboBox>(*w, "cbFirmware")->count(), 0);
    EXPECT_FALSE(page::Control<QComboBox>(*w, "cbFirmware")->isEnabled());
    EXPECT_FALSE(w->firmware().upgradeOffered());
    EXPECT_FALSE(w->firmware().listable());
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eController")->text(), "BOAT_ESC");
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eHardware")->text(), "QJ850_YT_V1");
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eFirmware")->text(), "Y1.00");
    EXPECT_EQ(w->ui->Circle2->fill(), off());
}

TEST_F(FirmwarePageTest, AVanishedDatabaseShowsNoTargets)
{
    identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20");
    ASSERT_GT(page::Control<QComboBox>(*w, "cbFirmware")->count(), 0);
    folder.remove("airplane_settings.db3");
    w->firmware().ShowDeviceInfo(controller, read);
    EXPECT_EQ(page::Control<QComboBox>(*w, "cbFirmware")->count(), 0);
    EXPECT_FALSE(w->firmware().upgradeOffered());
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eController")->text(), "AIRPLANE");
    EXPECT_TRUE(log().contains("Cannot read settings database airplane_settings.db3")) << log().toStdString();
}

TEST_F(FirmwarePageTest, AnUnreadableDatabaseDoesNotStopTheSearch)
{
    // Sorted before the real ones: a file that is no database, and one without the splash table.
    folder.write("a_settings.db3", QByteArray(2048, 'Z'));
    QFile::copy(folder.path("car_settings.db3"), folder.path("ab_settings.db3"));
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(folder.path("ab_settings.db3")));
        SqliteStatement drop(db, "drop table splash");
        ASSERT_EQ(drop.step(), SqliteStatement::Done);
    }
    identify("Veltrion_V4", "QJ520_V2.00719KT", "V4.10");
    EXPECT_EQ(w->firmware().databasePath(), folder.path("series_settings.db3"));
    EXPECT_EQ(targets(), QStringList({"VR4.20 (Beta)", "V4.10", "V4.00"}));
    EXPECT_TRUE(log().contains("Cannot read settings database a_settings.db3")) << log().toStdString();
    EXPECT_TRUE(log().contains("ab_settings.db3: no such table: splash")) << log().toStdString();
}

TEST_F(FirmwarePageTest, ProgramBoxKindShowsTheBoxAndItsPage)
{
    w->ui->LCDProgramCard1->trigger(); // the device kind, as the user chooses it
    identify("PROGRAMECARD", "QJ630_V2.1", "B1.00");
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eController")->text(), "TELIM Multifunction Program Box");
    EXPECT_EQ(page::Control<QLineEdit>(*w, "eHardware")->text(), "TELIM V1.0");
    EXPECT_EQ(targets(), QStringList({"B1.02", "B1.00"}));
    EXPECT_FALSE(page::Control<QWidget>(*w, "tabLayout8")->isHidden());
    EXPECT_TRUE(page::Control<QWidget>(*w, "tabLayout1")->isHidden());
}

TEST_F(FirmwarePageTest, VersionLabelByLanguage)
{
    w->ui->Chinese1->setChecked(true);
    identify("CAR_ESC", "QJ710SD_V1.2", "C1.05");
    EXPECT_EQ(page::Control<QLabel>(*w, "lVersion")->text(), QString::fromUtf8("資料庫版本: 2026-12-01"));
    w->ui->German1->setChecked(true);
    w->firmware().SelectDatabase(controller.deviceType);
    EXPECT_EQ(page::Control<QLabel>(*w, "lVersion")->text(), "Datenbankversion: 12-01-2026");
}

TEST_F(FirmwarePageTest, NoDeviceTypeLeavesTheLabelAlone)
{
    const QString caption = page::Control<QLabel>(*w, "lVersion")->text();
    w->firmware().SelectDatabase(QString());
    EXPECT_EQ(page::Control<QLabel>(*w, "lVersion")->text(), caption);
    EXPECT_TRUE(w->firmware().databasePath().isEmpty());
}

} // namespace
