// The firmware page's Update button the user's way, on simulated controllers and virtual
// time: the list, the button, the real question and result dialogs (offscreen) answered
// through their own buttons and keys, and the firmware page after the next identification.
#include "app/frminfo.h"
#include "app/link/firmwarecontroller.h"
#include "platform/crypto.h"
#include "platform/eventpump.h"
#include "platform/sqlitedb.h"
#include "support/pagecontrols.h"
#include "support/useractions.h"
#include "ui_firmwarepage.h"
#include "ui_frminfo.h"
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

struct Shown {
    QString kind; // "question" or "info"
    QString title;
    QString text;
};

struct UpgradeRig : WindowRig {
    SimBox box;
    TfrmInterface *window = nullptr;
    QList<Shown> shown;
    bool answerYes = true;
    bool forced = false; // a dialog ignored its answer and was closed by the watchdog

    explicit UpgradeRig(const char *preset)
    {
        box.applyPreset(QLatin1String(preset));
        // The real dialogs, each answered once it is up.
        SetModalRunner([this](QDialog *d) { return answer(d); });
    }
    int answer(QDialog *d)
    {
        Shown s{QString(), d->windowTitle(), QString()};
        if (auto *question = qobject_cast<QMessageBox *>(d)) {
            s.kind = QStringLiteral("question");
            s.text = question->text();
            QAbstractButton *button = question->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
            QTimer::singleShot(0, button, [button] { user::click(button); });
        } else if (auto *info = qobject_cast<TfrmInfo *>(d)) {
            s.kind = QStringLiteral("info");
            s.text = info->ui->Label1->text();
            QTimer::singleShot(0, info, [info] { user::pressKey(info, Qt::Key_Return); });
        }
        shown << s;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, d, [this, d] {
            forced = true;
            d->done(QDialog::Rejected);
        });
        watchdog.start(5000);
        return d->exec();
    }
    // Plugged in, identified, the firmware page shown.
    TfrmInterface &open()
    {
        transport.plug(&box);
        window = &start();
        window->show();
        EXPECT_TRUE(settled());
        user::click(window->NavigationItem(8));
        return *window;
    }
    // Plugged in as a program box (its device kind chosen), identified.
    TfrmInterface &openProgramBox()
    {
        transport.plug(&box);
        window = &start();
        window->show();
        window->ui->LCDProgramCard1->trigger();
        EXPECT_TRUE(settled());
        EXPECT_EQ(entries(), QStringList({"B1.02", "B1.00"}));
        return *window;
    }
    bool settled(quint64 withinMs = 10000)
    {
        DeviceSession &s = window->session();
        return time.pump.pumpUntil(
            [&] {
                return s.connected() && s.deviceLampOn() && !s.isBusy() && !s.polling() &&
                       window->isEnabled() && window->firmware().form().btnUpgrade->isEnabled();
            },
            time.now() + withinMs);
    }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < window->firmware().form().cbFirmware->count(); ++i)
            texts << window->firmware().form().cbFirmware->itemText(i);
        return texts;
    }
    QString log() const { return page::LogText(*window); }
};

TEST(FirmwareUpgrade, UpdateButtonUpgradesAndThePageShowsTheNewFirmware)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    ASSERT_EQ(rig.entries(), QStringList({"G1.30 (Beta)", "G1.20", "G1.10", "G1.00"}));
    EXPECT_EQ(w.firmware().form().eFirmware->text(), "G1.20");
    w.firmware().form().cbFirmware->setCurrentIndex(0);

    user::click(w.firmware().form().btnUpgrade);

    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[0].kind, "question");
    EXPECT_EQ(rig.shown[0].title, "Information");
    EXPECT_EQ(rig.shown[0].text,
              "G1.30 (beta) smooths the throttle response below 20 %. Settings are kept. Update now?");
    EXPECT_EQ(rig.shown[1].kind, "info");
    EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!");
    EXPECT_FALSE(rig.forced);
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_EQ(w.firmware().statusKey(), "upgrade_succ");
    EXPECT_TRUE(rig.log().contains("Update firmware(Version QJ560-G1.30)...")) << rig.log().toStdString();
    EXPECT_EQ(w.progress().form(), nullptr);

    // The next poll identifies the controller with its new firmware and the page shows it.
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.session().firmwareVersion(), "G1.30");
    EXPECT_EQ(w.firmware().form().eFirmware->text(), "G1.30 (Beta)");
    EXPECT_TRUE(w.session().settingsRead());
    EXPECT_EQ(rig.shown.size(), 2); // nothing more to answer
}

// The entry keeps the database's version whatever the list shows; a target in another batch
// goes through the interim version after asking.
TEST(FirmwareUpgrade, TheChosenEntryDecidesWhereTheControllerGoes)
{
    const struct {
        const char *preset, *entry;
        QString question;
        const char *flashed, *shownAfter;
    } cases[] = {
        {"pid", "KS2.10", "Governor mode now holds the head speed after a brake. Update now?", "VR2.10",
         "KS2.10"},
        {"generic", "A2.10",
         "The current version (A3.01) can not be  updated to the version (A2.10) directly, do you want to "
         "update "
         "it to the interim version?",
         "A2.50", "A2.50"},
    };
    for (const auto &c : cases) {
        UpgradeRig rig(c.preset);
        TfrmInterface &w = rig.open();
        const int index = rig.entries().indexOf(c.entry);
        ASSERT_GE(index, 0) << c.entry;
        w.firmware().form().cbFirmware->setCurrentIndex(index);
        user::click(w.firmware().form().btnUpgrade);
        ASSERT_EQ(rig.shown.size(), 2) << c.preset;
        EXPECT_EQ(rig.shown[0].kind, "question");
        EXPECT_EQ(rig.shown[0].text, c.question);
        EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!") << c.preset;
        EXPECT_EQ(rig.box.identity.firmware, c.flashed);
        ASSERT_TRUE(rig.time.pump.pumpUntil(
            [&] { return w.session().connected() && w.session().settingsRead() && !w.session().isBusy(); },
            rig.time.now() + 10000));
        EXPECT_EQ(w.firmware().form().eFirmware->text(), c.shownAfter) << c.preset;
        EXPECT_TRUE(w.isEnabled());
    }
}

// Through the interim version and on: once the interim version runs, the version first chosen
// is offered again and taken without another interim step.
TEST(FirmwareUpgrade, AnInterimVersionLeadsOnToTheVersionFirstChosen)
{
    UpgradeRig rig("generic");
    TfrmInterface &w = rig.open();
    w.firmware().form().cbFirmware->setCurrentIndex(rig.entries().indexOf("A2.10"));
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.box.identity.firmware, "A2.50");
    ASSERT_TRUE(rig.settled());

    const int index = rig.entries().indexOf("A2.10");
    ASSERT_GE(index, 0) << rig.entries().join(", ").toStdString();
    w.firmware().form().cbFirmware->setCurrentIndex(index);
    rig.shown.clear();
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].text, "Update operate finished successfully!");
    EXPECT_EQ(rig.box.identity.firmware, "A2.10");
    EXPECT_EQ(rig.box.stats.upgrades, 2);
}

// The controller comes back from the upgrade with another version than the one sent: the
// user is told what it reports, never that the upgrade succeeded; in both device kinds.
TEST(FirmwareUpgrade, AControllerThatKeepsItsFirmwareIsNoSuccess)
{
    const struct {
        const char *preset, *kept, *message;
    } cases[] = {
        {"glider", "G1.20",
         "Update operate fail,Please try again!(The controller still reports G1.20.)\nBoth parts of the "
         "firmware were sent."},
        {"programcard", "B1.00",
         "Update operate fail,Please try again!(The controller still reports B1.00.)\nBoth parts of the "
         "firmware were sent."},
    };
    for (const auto &c : cases) {
        UpgradeRig rig(c.preset);
        TfrmInterface &w = QLatin1String(c.preset) == "programcard" ? rig.openProgramBox() : rig.open();
        ASSERT_FALSE(::testing::Test::HasFailure()) << c.preset;
        rig.box.newFirmware = c.kept;
        w.firmware().form().cbFirmware->setCurrentIndex(0);
        rig.answerYes = true;
        user::click(w.firmware().form().btnUpgrade);
        QStringList texts;
        for (const Shown &shown : rig.shown)
            texts << shown.text;
        EXPECT_TRUE(texts.contains(c.message)) << c.preset << ": " << texts.join('|').toStdString();
        EXPECT_FALSE(texts.contains("Update operate finished successfully!")) << c.preset;
        EXPECT_EQ(rig.box.stats.upgrades, 1) << c.preset;
        EXPECT_EQ(w.firmware().statusKey(), "upgrade_fail") << c.preset;
    }
}

// What the failure says about the controller: untouched, or left with part of its firmware.
TEST(FirmwareUpgrade, AFailureSaysWhatReachedTheController)
{
    const struct {
        const char *name;
        std::function<void(SimBox &)> fault;
        const char *message;
    } cases[] = {
        {"another controller answers", [](SimBox &b) { b.identity.firmware = "G1.10"; },
         "Update operate fail,Please try again!(ESC Error.)\nAnother controller answers than the one whose "
         "settings are shown: nothing was sent to it. It is identified and read now."},
        {"box never back after part 1", [](SimBox &b) { b.restartMs = 60000; },
         "Update operate fail,Please try again!(Return Error.)\nPart 1 of the firmware was sent, part 2 was "
         "not: the controller may not start until an upgrade succeeds."},
    };
    for (const auto &c : cases) {
        UpgradeRig rig("glider");
        TfrmInterface &w = rig.open();
        c.fault(rig.box);
        user::click(w.firmware().form().btnUpgrade);
        ASSERT_EQ(rig.shown.size(), 2) << c.name;
        EXPECT_EQ(rig.shown[1].text, c.message) << c.name;
        EXPECT_TRUE(rig.log().contains(c.message)) << c.name; // and the log keeps it
    }
}

// After a failed upgrade the controller is identified and read again: the user stays on the
// firmware page, where the upgrade is tried again.
TEST(FirmwareUpgrade, AFailedUpgradeLeavesTheUserOnTheFirmwarePage)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    rig.box.faults.command = bcFirmwarePart1;
    rig.box.faults.lostAckToHost = {3, -1};
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_TRUE(rig.shown[1].text.startsWith("Update operate fail,Please try again!(Communicate Error.)"))
        << rig.shown[1].text.toStdString();
    rig.box.faults = SimFaults();
    const int reads = rig.box.stats.readRequests;
    ASSERT_TRUE(rig.time.pump.pumpUntil([&] { return rig.box.stats.readRequests > reads && rig.settled(0); },
                                        rig.time.now() + 20000));
    EXPECT_TRUE(w.firmware().form().btnUpgrade->isVisible());
    EXPECT_TRUE(w.firmware().form().btnUpgrade->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget *>(QStringLiteral("tabLayout2"))->isVisible());
}

// The window manager's close box during an upgrade: the window stays until the controller
// has both parts and the result is shown, then closes.
TEST(FirmwareUpgrade, ClosingTheWindowWaitsForTheUpgradeToEnd)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    w.firmware().form().cbFirmware->setCurrentIndex(0);
    bool closedDuringPart1 = false;
    bool visibleAfterClose = false;
    rig.box.log = [&](const QString &) {
        if (!closedDuringPart1 && rig.box.stats.hostBlockIndexes.size() == 5) {
            closedDuringPart1 = true;
            w.close();
            visibleAfterClose = w.isVisible();
        }
    };
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_TRUE(closedDuringPart1);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_EQ(rig.box.identity.firmware, "G1.30");
    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!");
    EXPECT_TRUE(rig.log().contains("The window closes once the transfer to the controller has ended."));
    rig.run(10);
    EXPECT_FALSE(w.isVisible());
}

// A click that comes while a poll pass waits for the box runs once the pass has ended, once
// (also when the user clicks twice), and never inside the pass.
TEST(DeviceButtons, AClickDuringAPollPassRunsOnceAfterIt)
{
    const struct {
        const char *button;
        std::function<int(const SimBox &)> runs;
    } cases[] = {
        {"btnUpdate", [](const SimBox &b) { return b.stats.writesCompleted; }},
        {"btnDefault", [](const SimBox &b) { return b.stats.restores; }},
        {"btnUpgrade", [](const SimBox &b) { return b.stats.upgrades; }},
    };
    for (const auto &c : cases)
        for (int clicks : {1, 2}) {
            UpgradeRig rig("generic");
            rig.transport.latencyMs = 20;
            TfrmInterface &w = rig.open();
            ASSERT_FALSE(::testing::Test::HasFailure()) << c.button;
            w.firmware().form().cbFirmware->setCurrentIndex(rig.entries().indexOf("A3.05"));
            auto *button = w.findChild<QPushButton *>(c.button);
            ASSERT_NE(button, nullptr);
            int runsInsideThePass = -1;
            rig.box.log = [&](const QString &) {
                DeviceSession &s = w.session();
                if (runsInsideThePass < 0 && s.polling() && !s.isBusy() && button->isEnabled()) {
                    for (int i = 0; i < clicks; ++i)
                        user::click(button);
                    runsInsideThePass = c.runs(rig.box);
                }
            };
            rig.run(2000);
            rig.time.pump.pumpUntil([&] { return !w.session().isBusy() && c.runs(rig.box) > 0; },
                                    rig.time.now() + 20000);
            rig.run(2000);
            EXPECT_EQ(runsInsideThePass, 0) << c.button << clicks;
            EXPECT_EQ(c.runs(rig.box), 1) << c.button << clicks;
        }
}

TEST(FirmwareUpgrade, DecliningTheReleaseNoteSendsNothing)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    rig.answerYes = false;
    rig.transport.writeLog.clear();
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].kind, "question");
    EXPECT_EQ(rig.writesOfCommand(bcFirmwarePart1), 0);
    EXPECT_EQ(rig.box.stats.infoRequests, 1);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_TRUE(w.session().pendingUpgrade().isEmpty());
    EXPECT_TRUE(w.firmware().form().btnUpgrade->isEnabled());
}

TEST(FirmwareUpgrade, BoxPulledOutMidTransferEndsWithTheFailureText)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    rig.box.faults.command = bcFirmwarePart1;
    rig.box.faults.unplug = {5, 1};
    rig.box.faults.replugAfterMs = 1000;

    user::click(w.firmware().form().btnUpgrade);

    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[1].kind, "info");
    // The user learns that the controller was touched.
    EXPECT_EQ(rig.shown[1].text, "Update operate fail,Please try again!(Communicate Error.)\nPart 1 of the "
                                 "firmware was interrupted: the controller may not start until an upgrade "
                                 "succeeds.");
    EXPECT_FALSE(rig.forced);
    EXPECT_EQ(w.firmware().statusKey(), "upgrade_fail");
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_TRUE(w.session().pendingUpgrade().isEmpty());
    EXPECT_EQ(w.progress().form(), nullptr);

    // Back in, identified as before, ready for another try.
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.session().firmwareVersion(), "G1.20");
    EXPECT_EQ(w.firmware().form().eFirmware->text(), "G1.20");
    EXPECT_EQ(rig.box.stats.upgrades, 0);
    EXPECT_EQ(rig.entries().size(), 4);
}

// In the program-box kind a failure is reported, the link is left free, and the upgrade goes
// on with the same version once the box is identified again.
TEST(FirmwareUpgrade, ProgramBoxKeepsTheFailedVersionForTheNextClick)
{
    UpgradeRig rig("programcard");
    TfrmInterface &w = rig.openProgramBox();
    ASSERT_FALSE(::testing::Test::HasFailure());
    rig.box.faults.command = bcFirmwarePart2;
    rig.box.faults.lostAckToHost = {2, -1};

    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].text, "Update failed (Program Error.). The program box restarts: once it answers "
                                 "again, Update goes on with the same version.\nPart 2 of the "
                                 "firmware was interrupted: the controller may not start until an upgrade "
                                 "succeeds.");
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.session().pendingUpgrade(), "B1.02");
    EXPECT_EQ(rig.box.stats.upgrades, 0);

    // Identified again; whatever entry is selected, the click goes on with the pending version.
    rig.box.faults = SimFaults();
    ASSERT_TRUE(rig.settled());
    w.firmware().form().cbFirmware->setCurrentIndex(1);
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!");
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_TRUE(w.session().pendingUpgrade().isEmpty());
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.session().firmwareVersion(), "B1.02");
}

// A pending version the list no longer offers (a database update took it away) is dropped:
// the click goes on with the chosen entry.
TEST(FirmwareUpgrade, APendingVersionNoLongerOfferedGivesWayToTheChosenEntry)
{
    UpgradeRig rig("programcard");
    TfrmInterface &w = rig.openProgramBox();
    ASSERT_FALSE(::testing::Test::HasFailure());
    // An upgrade to B1.00 fails and stays pending ...
    rig.box.faults.command = bcFirmwarePart2;
    rig.box.faults.lostAckToHost = {2, -1};
    w.firmware().form().cbFirmware->setCurrentIndex(rig.entries().indexOf("B1.00"));
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(w.session().pendingUpgrade(), "B1.00");
    rig.box.faults = SimFaults();
    // ... and a database update takes B1.00 away; the list follows at the next identification.
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(rig.folder.path("series_settings.db3")));
        SqliteStatement drop(db, "delete from software where bootloader_version='B1.00'");
        ASSERT_EQ(drop.step(), SqliteStatement::Done);
    }
    w.ui->LCDProgramCard1->trigger();
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.entries(), QStringList({"B1.02"}));
    ASSERT_EQ(w.session().pendingUpgrade(), "B1.00");
    rig.shown.clear();
    w.firmware().form().cbFirmware->setCurrentIndex(0);

    user::click(w.firmware().form().btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].text, "Update operate finished successfully!");
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_TRUE(w.session().pendingUpgrade().isEmpty());
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.session().firmwareVersion(), "B1.02");
}

// A controller that takes longer to start its new firmware than the upgrade waits: the result
// is not known yet, no second upgrade is offered, and the next identification of that
// controller tells it. Another controller behind the box in the meantime tells nothing.
TEST(FirmwareUpgrade, ASlowStartIsReportedOnceTheControllerIsBack)
{
    const QString pending =
        QStringLiteral("Both parts of the firmware were sent, but the controller has not "
                       "answered since it restarted. Whether the update succeeded is shown "
                       "once the controller is identified again.");
    const QString otherAnswers = QStringLiteral(
        "Both parts of the firmware were sent, but since then another controller answers (AIRPLANE_PID "
        "QJ540V1_120719KT). Whether the update of AIRPLANE QJ560_V1.00719KT succeeded is shown once that "
        "controller is identified again.");
    const QString success = QStringLiteral("Update operate finished successfully!");
    const struct {
        const char *name;
        int bootMs;
        QString reported;    // empty: the version sent
        bool otherMeanwhile; // another controller is identified before the upgraded one is back
        QStringList results; // what the user is told, in order
    } cases[] = {
        {"the new firmware runs within the wait", 4000, QString(), false, {success}},
        {"the new firmware runs", 9000, QString(), false, {pending, success}},
        {"the old firmware runs",
         9000,
         QStringLiteral("G1.20"),
         false,
         {pending, "Update operate fail,Please try again!(The controller still reports G1.20.)"}},
        {"another controller answers after the restart", 4000, QString(), true, {otherAnswers, success}},
        {"another controller while the result is pending", 9000, QString(), true, {pending, success}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeRig rig("glider");
        TfrmInterface &w = rig.open();
        rig.box.bootMs = c.bootMs;
        rig.box.newFirmware = c.reported;
        // The upgraded controller is taken off the box as soon as it has both parts.
        const SimIdentity upgraded = rig.box.identity;
        if (c.otherMeanwhile)
            rig.box.log = [&rig](const QString &) {
                if (rig.box.stats.upgrades > 0 && rig.box.identity.deviceType == QLatin1String("AIRPLANE")) {
                    rig.box.log = nullptr;
                    rig.box.swapController(QStringLiteral("pid"));
                }
            };
        w.firmware().form().cbFirmware->setCurrentIndex(0);
        user::click(w.firmware().form().btnUpgrade);
        ASSERT_EQ(rig.shown.size(), 2);
        EXPECT_EQ(rig.shown[1].text, c.results[0]);
        EXPECT_EQ(rig.box.stats.upgrades, 1);

        if (c.otherMeanwhile) {
            ASSERT_TRUE(rig.settled(20000));
            EXPECT_EQ(w.session().deviceType(), "AIRPLANE_PID");
            EXPECT_EQ(rig.shown.size(), 2); // nothing told of the glider's upgrade
            EXPECT_TRUE(
                rig.log().contains("The result of the firmware update of AIRPLANE QJ560_V1.00719KT is "
                                   "shown once that controller is identified again."))
                << rig.log().toStdString();
            // The glider is put back behind the box.
            rig.box.swapController(QStringLiteral("glider"));
            rig.box.identity.firmware = c.reported.isEmpty() ? QStringLiteral("G1.30") : c.reported;
            user::click(w.ui->btnConnect);
            rig.run(500);
            user::click(w.ui->btnConnect);
        } else if (c.results.size() > 1) {
            EXPECT_FALSE(w.firmware().form().btnUpgrade->isEnabled());
        }
        ASSERT_TRUE(rig.settled(20000));
        EXPECT_EQ(w.session().deviceType(), upgraded.deviceType);
        QStringList told;
        for (qsizetype i = 1; i < rig.shown.size(); ++i)
            told << rig.shown[i].text;
        EXPECT_EQ(told, c.results);
        EXPECT_EQ(rig.box.stats.upgrades, 1);
        EXPECT_FALSE(rig.forced);
    }
}

// A firmware entry of the database that cannot be decoded: nothing is sent, and the message
// says that trying again will not help.
TEST(FirmwareUpgrade, ADamagedDatabaseEntryIsNoCaseForTryingAgain)
{
    const auto le32 = [](qint64 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((quint64(v) >> (8 * i)) & 0xFF);
        return b;
    };
    // Length fields, text, digest, text, digest, as the images are made.
    const auto image = [&](const QByteArray &text1, const QByteArray &digest1) {
        const QByteArray text2 = "00112233";
        return le32(text1.size() + 32) + le32(text2.size() + 32) + text1 + digest1 + text2 +
               HashToHex("md5", text2).toLatin1();
    };
    const QByteArray hex = "0011223344556677";
    const struct {
        const char *error;
        QByteArray plain;
    } cases[] = {
        {"File Error.", QByteArray(40, 'x')},
        {"Hash1 Error.", image(hex, QByteArray(32, '0'))},
        {"HtoD Error.", image("00zz", HashToHex("md5", "00zz").toLatin1())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        UpgradeRig rig("glider");
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(rig.folder.path("airplane_settings.db3")));
            QByteArray key = QByteArray::number(c.plain.size()) + "QJ560-G1.30";
            QByteArray sealed;
            ASSERT_TRUE(EaxEncrypt(key.left(32), "quartzend", c.plain, &sealed));
            SqliteStatement put(db, QStringLiteral("update software set bootloader=X'%1' where "
                                                   "bootloader_version='G1.30'")
                                        .arg(QString::fromLatin1(sealed.toHex())));
            ASSERT_EQ(put.step(), SqliteStatement::Done);
        }
        TfrmInterface &w = rig.open();
        w.firmware().form().cbFirmware->setCurrentIndex(0);
        user::click(w.firmware().form().btnUpgrade);
        ASSERT_EQ(rig.shown.size(), 2);
        EXPECT_EQ(rig.shown[1].text,
                  QStringLiteral("Update failed (%1): this firmware in the settings database is damaged, and "
                                 "trying again will not help. Install the settings database again.\nNothing "
                                 "was sent to the controller: its firmware is unchanged.")
                      .arg(QLatin1String(c.error)));
        EXPECT_TRUE(rig.box.stats.firmwarePart1.isEmpty());
    }
}

// After Disconnect nothing may be sent: Update is off like Apply, and its handler does nothing.
TEST(FirmwareUpgrade, AfterDisconnectUpdateIsOff)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    ASSERT_TRUE(w.firmware().form().btnUpgrade->isEnabled());
    user::click(w.ui->btnConnect);
    EXPECT_FALSE(w.firmware().form().btnUpgrade->isEnabled());
    rig.transport.writeLog.clear();
    w.firmware().btnUpgradeClick(); // as a click that came in before the switch
    rig.run(1000);
    EXPECT_TRUE(rig.shown.isEmpty());
    EXPECT_EQ(rig.writesOfCommand(bcFirmwarePart1), 0);
}

// A close asked for during an upgrade that then fails is not carried out: the user keeps the
// window to try again, and the log says so.
TEST(FirmwareUpgrade, AFailedUpgradeKeepsTheWindowOpen)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    w.firmware().form().cbFirmware->setCurrentIndex(0);
    rig.box.faults.command = bcFirmwarePart2;
    rig.box.faults.lostAckToHost = {2, -1};
    bool closed = false;
    rig.box.log = [&](const QString &) {
        if (!closed && rig.box.stats.hostBlockIndexes.size() == 5) {
            closed = true;
            w.close();
        }
    };
    user::click(w.firmware().form().btnUpgrade);
    rig.box.log = nullptr;
    ASSERT_TRUE(closed);
    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_TRUE(rig.shown[1].text.startsWith("Update operate fail,Please try again!(Program Error.)"));
    rig.run(1000);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(rig.log().contains("The transfer failed, so the window stays open: you can try again."));
}

// In the program-box kind a close asked for while the box restarts after a failure ends the
// wait: the retry that has not begun is dropped and the window closes at once.
TEST(FirmwareUpgrade, AClosingWindowCancelsTheProgramBoxRetry)
{
    UpgradeRig rig("programcard");
    TfrmInterface &w = rig.openProgramBox();
    ASSERT_FALSE(::testing::Test::HasFailure());
    rig.transport.wireUnplugFaults(rig.transport.enumerate().value(0).path);
    rig.box.faults.command = bcFirmwarePart2;
    rig.box.faults.unplug = {2, 1};
    rig.box.faults.replugAfterMs = 3000;
    quint64 closeAsked = 0;
    SetModalRunner([&](QDialog *d) {
        const int result = rig.answer(d);
        if (!closeAsked) {
            closeAsked = rig.time.now() + 500;
            EventPump::instance().post(500, [&w] { w.close(); });
        }
        return result;
    });
    user::click(w.firmware().form().btnUpgrade);
    ASSERT_TRUE(rig.time.pump.pumpUntil([&] { return !w.isVisible(); }, rig.time.now() + 10000));
    EXPECT_LT(rig.time.now(), closeAsked + 300);
    EXPECT_TRUE(w.session().pendingUpgrade().isEmpty());
    EXPECT_EQ(rig.box.stats.upgrades, 0);
}

} // namespace
