// The database choice and the firmware page of the main window, against the generated databases,
// for controllers identified through the simulated box.
#include "app/lamp.h"
#include "app/link/firmwarecontroller.h"
#include "app/pages/pageswindow.h"
#include "link/boxpackets.h"
#include "platform/sqlitedb.h"
#include "support/pagecontrols.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace
{

class FirmwarePageTest : public ::testing::Test, public PagesWindow
{
protected:
    void SetUp() override
    {
        // The program folder holds the generated sample databases.
        ASSERT_TRUE(QFile::exists(folder.path("airplane_settings.db3")));
        useBox();
        start();
    }
    // A controller the program does not read is never shown on this page by an identification.
    // For the type whose only database lists such hardware, the page is filled by the
    // operations an identification runs, as though its settings were read.
    void showUnreadController(const char *type, const char *hardware, const char *firmware)
    {
        w->firmware().SelectDatabase(QString::fromLatin1(type));
        w->firmware().ShowDeviceInfo({type, hardware, firmware}, true);
    }
    QStringList targets() const
    {
        QStringList entries;
        for (int i = 0; i < w->firmware().form().cbFirmware->count(); ++i)
            entries << w->firmware().form().cbFirmware->itemText(i);
        return entries;
    }
    QString logText() const { return page::LogText(*w); }
    static QString on() { return Lamp::On; }
    static QString off() { return Lamp::Off; }
};

TEST_F(FirmwarePageTest, SampleControllersFillThePage)
{
    struct {
        const char *type, *hardware, *firmware, *database, *shownHardware, *shownFirmware;
        QStringList targets;
        bool read; // the program reads the controller
    } cases[] = {
        {"AIRPLANE",
         "QJ560_V1.00719KT",
         "G1.20",
         "airplane_settings.db3",
         "QXM-DV130A",
         "G1.20",
         {"G1.30 (Beta)", "G1.20", "G1.10", "G1.00"},
         true},
        {"AIRPLANE_PID",
         "QJ540V1_120719KT",
         "P2.05",
         "airplane_settings.db3",
         "QXM-DV100A",
         "P2.05",
         {"KS2.10", "P2.05", "P2.00"},
         true},
        {"Veltrion_V4",
         "QJ520_V2.00719KT",
         "VR4.20",
         "series_settings.db3",
         "QJ520_V2.00719KT",
         "VR4.20 (Beta)",
         {"VR4.20 (Beta)", "V4.10", "V4.00"},
         true},
        {"CAR_ESC",
         "QJ710SD_V1.2",
         "C2.01",
         "car_settings.db3",
         "QJ710SD_V1.2",
         "C2.01",
         {"C2.05", "C2.01", "C1.05"},
         false},
        {"AIRPLANE_ESC",
         "QXM-DV80A00719KT",
         "A3.01",
         "airplane_settings.db3",
         "QXM-DV80A",
         "A3.01",
         {"A3.05", "A3.01", "A2.10"},
         true},
    };
    for (const auto &c : cases) {
        if (c.read) {
            ASSERT_TRUE(identify(c.type, c.hardware, c.firmware)) << c.type;
            ASSERT_TRUE(w->session().settingsRead()) << c.type;
        } else {
            showUnreadController(c.type, c.hardware, c.firmware);
        }
        EXPECT_EQ(w->firmware().databasePath(), folder.path(c.database)) << c.type;
        EXPECT_EQ(w->firmware().databaseVersion(), "2026-12-01");
        EXPECT_EQ(w->firmware().form().lVersion->text(), "Database Version: 12-01-2026");
        EXPECT_EQ(w->firmware().form().eController->text(), c.type);
        EXPECT_EQ(w->firmware().form().eHardware->text(), c.shownHardware) << c.type;
        EXPECT_EQ(w->firmware().form().eFirmware->text(), c.shownFirmware) << c.type;
        EXPECT_EQ(targets(), c.targets) << c.type;
        EXPECT_EQ(w->firmware().form().cbFirmware->currentIndex(), 0);
        for (QWidget *enabled : std::initializer_list<QWidget *>{w->firmware().form().eController,
                                                                 w->firmware().form().eFirmware,
                                                                 w->firmware().form().cbFirmware})
            EXPECT_TRUE(enabled->isEnabled()) << c.type << " " << enabled->objectName().toStdString();
        // The buttons themselves follow the identified controller as well.
        EXPECT_TRUE(w->firmware().upgradeOffered()) << c.type;
        EXPECT_TRUE(w->firmware().listable()) << c.type;
        EXPECT_EQ(w->ui->Circle2->fill(), on()) << c.type; // its settings are read
    }
    // Nothing about the databases is logged (the identifications' own lines are not looked at).
    EXPECT_FALSE(logText().contains("database", Qt::CaseInsensitive)) << logText().toStdString();
}

TEST_F(FirmwarePageTest, TheTransferLampWaitsForASettingsRead)
{
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read);
        // Unread: the box refuses every settings read, until the program gives up.
        box().faults = SimFaults();
        if (!read) {
            box().faults.command = bcReadSettings;
            box().faults.nakStorm = -1;
        }
        folder.dialogs.clear();
        identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20");
        ASSERT_TRUE(pump().pumpUntil(
            [&] {
                const DeviceSession &s = w->session();
                return s.connected() && !s.isBusy() &&
                       (s.settingsRead() || folder.dialogs.contains("Read ESC Settings Error!"));
            },
            pump().tickCount() + 120000));
        ASSERT_EQ(w->session().settingsRead(), read);
        EXPECT_EQ(w->ui->Circle2->fill(), read ? on() : off());
        EXPECT_TRUE(w->firmware().upgradeOffered());
    }
}

TEST_F(FirmwarePageTest, FirmwareOutsideEveryBatchIsOfferedNothing)
{
    ASSERT_TRUE(identify("AIRPLANE", "QJ560_V1.00719KT", "G0.90"));
    EXPECT_EQ(w->firmware().form().cbFirmware->count(), 0);
    EXPECT_FALSE(w->firmware().form().cbFirmware->isEnabled());
    EXPECT_FALSE(w->firmware().upgradeOffered());
    // The database still knows this controller: its settings can be written.
    EXPECT_TRUE(w->firmware().listable());
    EXPECT_EQ(w->firmware().form().eFirmware->text(), "G0.90");
}

TEST_F(FirmwarePageTest, NoMatchingDatabaseShowsNoneOfThePreviousTargets)
{
    ASSERT_TRUE(identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20"));
    ASSERT_EQ(w->firmware().form().cbFirmware->count(), 4);

    // A controller of a type that no database lists.
    ASSERT_TRUE(identify("BOAT_ESC", "QJ520_V1.00719KT", "Y1.00"));
    EXPECT_TRUE(w->firmware().databasePath().isEmpty());
    EXPECT_TRUE(w->firmware().databaseVersion().isEmpty());
    EXPECT_EQ(w->firmware().form().lVersion->text(), "");
    EXPECT_EQ(w->firmware().form().cbFirmware->count(), 0);
    EXPECT_FALSE(w->firmware().form().cbFirmware->isEnabled());
    EXPECT_FALSE(w->firmware().upgradeOffered());
    EXPECT_FALSE(w->firmware().listable());
    EXPECT_EQ(w->firmware().form().eController->text(), "BOAT_ESC");
    EXPECT_EQ(w->firmware().form().eHardware->text(), "QJ520_V1.00719KT");
    EXPECT_EQ(w->firmware().form().eFirmware->text(), "Y1.00");
    EXPECT_EQ(w->ui->Circle2->fill(), off());
}

TEST_F(FirmwarePageTest, AVanishedDatabaseShowsNoTargets)
{
    ASSERT_TRUE(identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20"));
    ASSERT_GT(w->firmware().form().cbFirmware->count(), 0);
    // Identified again, the database goes while the controller's settings are read.
    const int reads = box().stats.readRequests;
    box().log = [&](const QString &) {
        if (box().stats.readRequests > reads)
            folder.remove("airplane_settings.db3");
    };
    ASSERT_TRUE(identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20"));
    box().log = nullptr;
    ASSERT_FALSE(QFile::exists(folder.path("airplane_settings.db3")));
    EXPECT_EQ(w->firmware().form().cbFirmware->count(), 0);
    EXPECT_FALSE(w->firmware().upgradeOffered());
    EXPECT_EQ(w->firmware().form().eController->text(), "AIRPLANE");
    EXPECT_TRUE(logText().contains("Cannot read settings database airplane_settings.db3"))
        << logText().toStdString();
}

// A database put beside the program by hand whose firmware list never ends (a view over an
// endless recursion): each of its queries is given up at the time limit, so the identification
// ends, the page offers nothing and the log says why.
TEST_F(FirmwarePageTest, ADatabaseThatNeverAnswersIsGivenUpAtItsTimeLimit)
{
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(folder.path("airplane_settings.db3")));
        for (const char *sql :
             {"drop table software",
              "create view software as with recursive r(x) as (select 1 union all select x + 1 from r) "
              "select x as key, 1 as controller_key, 'G1.30' as bootloader_version, '' as version, "
              "null as bootloader from r"}) {
            SqliteStatement change(db, QString::fromLatin1(sql));
            ASSERT_EQ(change.step(), SqliteStatement::Done) << sql;
        }
    }
    struct ShortLimit {
        ShortLimit() { SqliteDb::SetDefaultWorkLimit(300); }
        ~ShortLimit() { SqliteDb::SetDefaultWorkLimit(0); }
    } shortLimit;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20"));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(w->firmware().form().cbFirmware->count(), 0);
    EXPECT_FALSE(w->firmware().upgradeOffered());
    EXPECT_EQ(w->firmware().form().eFirmware->text(), "G1.20");
    EXPECT_TRUE(logText().contains(
        "Cannot read settings database airplane_settings.db3: the database did not answer within 300 ms"))
        << logText().toStdString();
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
    ASSERT_TRUE(identify("Veltrion_V4", "QJ520_V2.00719KT", "V4.10"));
    EXPECT_EQ(w->firmware().databasePath(), folder.path("series_settings.db3"));
    EXPECT_EQ(targets(), QStringList({"VR4.20 (Beta)", "V4.10", "V4.00"}));
    EXPECT_TRUE(logText().contains("Cannot read settings database a_settings.db3"))
        << logText().toStdString();
    EXPECT_TRUE(logText().contains("ab_settings.db3: no such table: splash")) << logText().toStdString();
}

TEST_F(FirmwarePageTest, ProgramBoxKindShowsTheBoxAndItsPage)
{
    w->ui->LCDProgramCard1->trigger(); // the device kind, as the user chooses it
    ASSERT_TRUE(identify("PROGRAMECARD", "QJ630_V2.1", "B1.00"));
    EXPECT_EQ(w->firmware().form().eController->text(), "TELIM Multifunction Program Box");
    EXPECT_EQ(w->firmware().form().eHardware->text(), "TELIM V1.0");
    EXPECT_EQ(targets(), QStringList({"B1.02", "B1.00"}));
    EXPECT_FALSE(w->firmware().page()->isHidden());
    EXPECT_TRUE(w->PageOf(ptAbout)->isHidden());
}

TEST_F(FirmwarePageTest, VersionLabelByLanguage)
{
    w->ui->Chinese1->trigger();
    ASSERT_TRUE(identify("AIRPLANE", "QJ560_V1.00719KT", "G1.20"));
    EXPECT_EQ(w->firmware().form().lVersion->text(), QString::fromUtf8("資料庫版本: 2026-12-01"));
    w->ui->German1->trigger();
    EXPECT_EQ(w->firmware().form().lVersion->text(), "Datenbankversion: 12-01-2026");
}

TEST_F(FirmwarePageTest, NoDeviceTypeLeavesTheLabelAlone)
{
    const QString caption = w->firmware().form().lVersion->text();
    w->firmware().SelectDatabase(QString());
    EXPECT_EQ(w->firmware().form().lVersion->text(), caption);
    EXPECT_TRUE(w->firmware().databasePath().isEmpty());
}

} // namespace
