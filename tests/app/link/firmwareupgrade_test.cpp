// The firmware page's Update button the user's way, on simulated controllers and virtual
// time: the list, the button, the real question and result dialogs (offscreen) answered
// through their own buttons and keys, and the firmware page after the next identification.
#include "app/frminfo.h"
#include "support/useractions.h"
#include "ui_frminfo.h"
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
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
        DeviceSession &s = *window->FSession;
        return time.pump.pumpUntil(
            [&] {
                return s.FConnected && s.deviceLampOn() && !s.FBusy && !s.FPolling && window->isEnabled() &&
                       window->ui->btnUpgrade->isEnabled();
            },
            time.now() + withinMs);
    }
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < window->ui->cbFirmware->count(); ++i)
            texts << window->ui->cbFirmware->itemText(i);
        return texts;
    }
    QString log() const { return window->ui->eMessage->toPlainText(); }
};

TEST(FirmwareUpgrade, UpdateButtonUpgradesAndThePageShowsTheNewFirmware)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    ASSERT_EQ(rig.entries(), QStringList({"G1.30 (Beta)", "G1.20", "G1.10", "G1.00"}));
    EXPECT_EQ(w.ui->eFirmware->text(), "G1.20");
    w.ui->cbFirmware->setCurrentIndex(0);

    user::click(w.ui->btnUpgrade);

    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[0].kind, "question");
    EXPECT_EQ(rig.shown[0].title, "Infomation");
    EXPECT_EQ(rig.shown[0].text,
              "G1.30 (beta) smooths the throttle response below 20 %. Settings are kept. Update now?");
    EXPECT_EQ(rig.shown[1].kind, "info");
    EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!");
    EXPECT_FALSE(rig.forced);
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_EQ(w.FStatusKey, "upgrade_succ");
    EXPECT_TRUE(rig.log().contains("Update firmware(Version QJ560-G1.30)...")) << rig.log().toStdString();
    EXPECT_EQ(w.FProgressForm, nullptr);

    // The next poll identifies the controller with its new firmware and the page shows it.
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.FSession->FFirmwareVersion, "G1.30");
    EXPECT_EQ(w.ui->eFirmware->text(), "G1.30 (Beta)");
    EXPECT_TRUE(w.FSession->FSettingsRead);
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
        w.ui->cbFirmware->setCurrentIndex(index);
        user::click(w.ui->btnUpgrade);
        ASSERT_EQ(rig.shown.size(), 2) << c.preset;
        EXPECT_EQ(rig.shown[0].kind, "question");
        EXPECT_EQ(rig.shown[0].text, c.question);
        EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!") << c.preset;
        EXPECT_EQ(rig.box.identity.firmware, c.flashed);
        ASSERT_TRUE(rig.time.pump.pumpUntil(
            [&] { return w.FSession->FConnected && w.FSession->FSettingsRead && !w.FSession->FBusy; },
            rig.time.now() + 10000));
        EXPECT_EQ(w.ui->eFirmware->text(), c.shownAfter) << c.preset;
        EXPECT_TRUE(w.isEnabled());
    }
}

TEST(FirmwareUpgrade, DecliningTheReleaseNoteSendsNothing)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    rig.answerYes = false;
    rig.transport.writeLog.clear();
    user::click(w.ui->btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].kind, "question");
    EXPECT_EQ(rig.writesOfCommand(bcFirmwarePart1), 0);
    EXPECT_EQ(rig.box.stats.infoRequests, 1);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.FSession->FBusy);
    EXPECT_TRUE(w.FSession->FPendingUpgrade.isEmpty());
    EXPECT_TRUE(w.ui->btnUpgrade->isEnabled());
}

TEST(FirmwareUpgrade, BoxPulledOutMidTransferEndsWithTheFailureText)
{
    UpgradeRig rig("glider");
    TfrmInterface &w = rig.open();
    rig.box.faults.command = bcFirmwarePart1;
    rig.box.faults.unplug = {5, 1};
    rig.box.faults.replugAfterMs = 1000;

    user::click(w.ui->btnUpgrade);

    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[1].kind, "info");
    EXPECT_EQ(rig.shown[1].text, "Update operate fail,Please try again!(Communicate Error.)");
    EXPECT_FALSE(rig.forced);
    EXPECT_EQ(w.FStatusKey, "upgrade_fail");
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.FSession->FBusy);
    EXPECT_TRUE(w.FSession->FPendingUpgrade.isEmpty());
    EXPECT_EQ(w.FProgressForm, nullptr);

    // Back in, identified as before, ready for another try.
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.FSession->FFirmwareVersion, "G1.20");
    EXPECT_EQ(w.ui->eFirmware->text(), "G1.20");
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

    user::click(w.ui->btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].text, "Update operate fail,Please try again!(Program Error.)");
    EXPECT_FALSE(w.FSession->FBusy);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.FSession->FPendingUpgrade, "B1.02");
    EXPECT_EQ(rig.box.stats.upgrades, 0);

    // Identified again; whatever entry is selected, the click goes on with the pending version.
    rig.box.faults = SimFaults();
    ASSERT_TRUE(rig.settled());
    w.ui->cbFirmware->setCurrentIndex(1);
    user::click(w.ui->btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 2);
    EXPECT_EQ(rig.shown[1].text, "Update operate finished successfully!");
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_TRUE(w.FSession->FPendingUpgrade.isEmpty());
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.FSession->FFirmwareVersion, "B1.02");
}

// A pending version the list no longer offers (a database update took it away) is dropped:
// the click goes on with the chosen entry.
TEST(FirmwareUpgrade, APendingVersionNoLongerOfferedGivesWayToTheChosenEntry)
{
    UpgradeRig rig("programcard");
    TfrmInterface &w = rig.openProgramBox();
    ASSERT_FALSE(::testing::Test::HasFailure());
    w.FSession->FPendingUpgrade = QStringLiteral("B0.99");
    w.ui->cbFirmware->setCurrentIndex(0);

    user::click(w.ui->btnUpgrade);
    ASSERT_EQ(rig.shown.size(), 1);
    EXPECT_EQ(rig.shown[0].text, "Update operate finished successfully!");
    EXPECT_EQ(rig.box.stats.upgrades, 1);
    EXPECT_TRUE(w.FSession->FPendingUpgrade.isEmpty());
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(w.FSession->FFirmwareVersion, "B1.02");
}

} // namespace
