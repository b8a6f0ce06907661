// The everyday road against a simulated controller: identify, read automatically, edit a
// page, write it back; restore the factory settings; switch communication off and on; and
// writes that fail half-way.
#include "app/lamp.h"
#include "app/pages/pagescontroller.h"
#include "link/deviceidentity.h"
#include "link/settingslayout.h"
#include "pages/modelloader.h"
#include "pages/paramodel.h"
#include "platform/inifile.h"
#include "platform/modal.h"
#include "platform/textutils.h"
#include "settingsrig.h"
#include "support/pagecontrols.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

namespace
{

TEST(SettingsRoad, EditAndWriteChangesExactlyThatByte)
{
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    ASSERT_NE(rig.combo(0), nullptr);
    EXPECT_EQ(rig.combo(0)->currentIndex(), 1); // the pages show the controller's values
    const QByteArray before = rig.box.image;

    rig.combo(0)->setCurrentIndex(2);
    ASSERT_TRUE(w.ui->btnUpdate->isEnabled());
    w.ui->btnUpdate->click();
    ASSERT_FALSE(rig.folder.dialogs.isEmpty());

    EXPECT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...ok!");
    QByteArray expected = before;
    expected[kValues + 0] = 2;
    EXPECT_EQ(rig.box.image, expected);
    EXPECT_EQ(rig.box.stats.lastWrite.size(), 64); // the family's write window
    EXPECT_TRUE(rig.idle());
    EXPECT_TRUE(w.ui->btnUpdate->isEnabled());
}

TEST(SettingsRoad, RestoreShowsTheFactoryValues)
{
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    w.ui->btnDefault->click();
    EXPECT_EQ(rig.folder.dialogs.last(), "Restore ESC to default...ok!");
    EXPECT_EQ(rig.box.stats.restores, 1);
    EXPECT_EQ(rig.combo(0)->currentIndex(), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(w.session().settingsImage().data()), 240),
              rig.box.factoryImage);
    EXPECT_TRUE(rig.idle());
}

TEST(SettingsRoad, ButtonsDoNothingInDemoModeOrWhileBusy)
{
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    const int writes = rig.transport.writeLog.size();
    w.session().SetDemoMode(true);
    emit w.ui->btnUpdate->clicked(); // the handler, whatever the button shows
    emit w.ui->btnDefault->clicked();
    w.session().SetDemoMode(false);
    {
        DeviceSession::Operation operation(w.session());
        emit w.ui->btnUpdate->clicked(); // the handler, whatever the button shows
    }
    EXPECT_EQ(rig.transport.writeLog.size(), writes);
    EXPECT_EQ(rig.box.stats.writesCompleted, 0);
}

TEST(SettingsRoad, ConnectSwitchSendsOneDisconnectAndIdentifiesAgain)
{
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    const int infoRequests = rig.box.stats.infoRequests;
    w.ui->btnConnect->click();
    EXPECT_EQ(w.ui->btnConnect->text(), "Connect");
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    rig.run(2000);
    EXPECT_EQ(rig.box.stats.disconnects, 1);

    w.ui->btnConnect->click();
    EXPECT_EQ(w.ui->btnConnect->text(), "Disconnect");
    rig.time.pump.pumpUntil(
        [&] { return w.session().connected() && w.session().settingsRead() && !w.session().isBusy(); },
        rig.time.now() + 5000);
    EXPECT_EQ(rig.box.stats.infoRequests, infoRequests + 1);
    EXPECT_EQ(rig.box.stats.disconnects, 1);
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::On);
}

TEST(SettingsRoad, AWriteThatFailsHalfWayIsReportedAndReleasesTheWindow)
{
    struct Fault {
        const char *name;
        std::function<void(SimFaults &)> set;
    } faults[] = {
        {"ack lost for good",
         [](SimFaults &f) {
             f.lostAckToHost = {2, -1};
         }},
        {"unplugged",
         [](SimFaults &f) {
             f.unplug = {2, 1};
         }},
        {"NAK storm", [](SimFaults &f) { f.nakStorm = -1; }},
    };
    for (const Fault &fault : faults) {
        SettingsRig rig;
        rig.identify();
        TfrmInterface &w = *rig.window;
        rig.box.faults.command = bcWriteSettings;
        fault.set(rig.box.faults);
        rig.combo(0)->setCurrentIndex(3);
        w.ui->btnUpdate->click();
        EXPECT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...fail!") << fault.name;
        EXPECT_TRUE(rig.idle()) << fault.name;
        EXPECT_EQ(w.progress().form(), nullptr) << fault.name;
        EXPECT_EQ(rig.box.stats.writesCompleted, 0) << fault.name;
    }
}

// Apply and Default are offered only while a controller is identified and its settings read:
// not after switching communication off and on without a box, nor before the new read.
TEST(SettingsRoad, ConnectSwitchOffersApplyOnlyWithAControllerRead)
{
    {
        WindowRig rig;
        TfrmInterface &w = rig.start();
        rig.run(500);
        w.ui->btnConnect->click();
        w.ui->btnConnect->click();
        rig.run(500);
        EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
        EXPECT_FALSE(w.ui->btnDefault->isEnabled());
    }
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    const int reads = rig.box.stats.readRequests;
    w.ui->btnConnect->click();
    w.ui->btnConnect->click();
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled()); // the controller is not read again yet
    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return rig.box.stats.readRequests > reads && w.session().settingsRead() && rig.idle(); },
        rig.time.now() + 5000));
    EXPECT_TRUE(w.ui->btnUpdate->isEnabled());
    EXPECT_TRUE(w.ui->btnDefault->isEnabled());
}

// The box drops out half-way through Apply and is back within 60 ms while the user has not
// yet answered the "fail" dialog: the window stays disabled under the dialog, and the new
// identification runs only once it is closed.
TEST(SettingsRoad, ABoxLostDuringAWriteWaitsForItsDialog)
{
    SettingsRig rig;
    rig.transport.latencyMs = 1;
    rig.identify();
    TfrmInterface &w = *rig.window;
    const int infoRequests = rig.box.stats.infoRequests;
    rig.box.faults.command = bcWriteSettings;
    rig.box.faults.unplug = {2, 1};
    rig.box.faults.replugAfterMs = 60;
    QStringList shown;
    bool enabledUnderDialog = false;
    int identifiedUnderDialog = 0;
    SetModalRunner([&](QDialog *d) {
        for (QLabel *l : d->findChildren<QLabel *>())
            shown << l->text();
        rig.run(3000); // the user reads the message
        enabledUnderDialog = w.isEnabled();
        // The one identification is the check before the write.
        identifiedUnderDialog = rig.box.stats.infoRequests - infoRequests - 1;
        return 1;
    });
    w.ui->btnUpdate->click();
    EXPECT_TRUE(shown.contains("Send Settings to ESC...fail!")) << shown.join('|').toStdString();
    EXPECT_FALSE(enabledUnderDialog);
    EXPECT_EQ(identifiedUnderDialog, 0);
    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return rig.box.stats.infoRequests > infoRequests && w.session().settingsRead() && rig.idle(); },
        rig.time.now() + 5000));
}

TEST(SettingsRoad, FailedProfileReadKeepsTheProfileTheValuesBelongTo)
{
    SettingsRig rig;
    rig.box.applyPreset(QStringLiteral("v4"));
    rig.box.image[96] = 2; // the controller keeps three profiles (highest index 2)
    rig.transport.plug(&rig.box);
    rig.window = &rig.start();
    TfrmInterface &w = *rig.window;
    rig.time.pump.pumpUntil([&] { return w.session().settingsRead() && !w.session().isBusy(); },
                            rig.time.now() + 5000);
    auto *profile = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    ASSERT_NE(profile, nullptr);
    ASSERT_GE(profile->count(), 2);
    const int held = profile->currentIndex();
    const int other = held == 0 ? 1 : 0;

    rig.box.faults.silent = true;
    profile->setCurrentIndex(other);
    EXPECT_EQ(profile->currentIndex(), held); // back on the profile the pages show
    EXPECT_TRUE(page::LogText(w).contains("Read profile from ESC...fail!"));
    EXPECT_TRUE(rig.idle());

    // The controller answers again and is identified anew; now the switch reads that profile.
    rig.box.faults.silent = false;
    rig.time.pump.pumpUntil([&] { return w.session().connected() && !w.session().isBusy(); },
                            rig.time.now() + 5000);
    profile = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    ASSERT_NE(profile, nullptr);
    const int reads = rig.box.stats.readRequests;
    const int wanted = profile->currentIndex() == 1 ? 2 : 1;
    profile->setCurrentIndex(wanted);
    EXPECT_EQ(rig.box.stats.readRequests, reads + 1);
    EXPECT_EQ(rig.box.stats.lastMode, wanted); // the read asked for that profile
    EXPECT_TRUE(rig.idle());
}

} // namespace

namespace
{

TEST(SettingsRoad, ChangesTheProgramMakesNeverStartAProfileRead)
{
    SettingsRig rig;
    rig.box.applyPreset(QStringLiteral("v4"));
    rig.box.image[96] = 2;
    rig.box.image[48] = 1; // the controller shows its second profile
    rig.transport.plug(&rig.box);
    rig.window = &rig.start();
    TfrmInterface &w = *rig.window;
    rig.time.pump.pumpUntil([&] { return w.session().settingsRead() && !w.session().isBusy(); },
                            rig.time.now() + 5000);
    const int reads = rig.box.stats.readRequests;
    ASSERT_GE(reads, 1);

    w.ui->German1->trigger();             // a language change rebuilds the pages
    w.ui->ESCSpeedController1->trigger(); // so does a device-kind switch
    w.pages().SettingsToControls();       // and a refill selects the profile again
    EXPECT_EQ(rig.box.stats.readRequests, reads);
    EXPECT_TRUE(rig.idle());
}

// A read whose stored option is the last entry of the device's (possibly shortened) list
// enables that parameter's value box, as the user's own choice of it would; a parameter the
// controller does not count keeps its combo and its box off.
TEST(SettingsRoad, AReadOnTheLastEntryEnablesItsValueBox)
{
    const struct Case {
        const char *preset;
        int k;       // a parameter with a value box
        int highest; // the controller's highest option: the list is cut after it
        int counted; // parameters the controller counts (0: as the preset has it)
        bool combo, box;
    } cases[] = {
        {"generic", 6, 3, 0, true, true},   // 0°|8°|15°|22° of 0°|8°|15°|22°|Custom
        {"generic", 4, 4, 0, true, true},   // the whole list, Custom chosen
        {"generic", 6, 3, 6, false, false}, // beyond the parameters the controller counts
        {"v4", 2, 4, 0, true, true},        // six options cut after the fifth
        {"glider", 6, -1, 0, true, true},   // the airplane map cuts Off|Low|High|Custom after High
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " item " + std::to_string(c.k));
        SettingsRig rig;
        // The glider's governor as a number with its own value, the last entry of four.
        IniFile ini(rig.folder.path(QStringLiteral("lang.ini")));
        ini.writeString(QStringLiteral("AIRPLANE QJ560"), QStringLiteral("item7_evalue"),
                        QStringLiteral("Off|Low|High|Custom"));
        ini.writeInteger(QStringLiteral("AIRPLANE QJ560"), QStringLiteral("item7_mode"), imComboInt);
        ASSERT_TRUE(ini.save());
        ASSERT_TRUE(rig.box.applyPreset(QLatin1String(c.preset)));
        const TSettingsLayout L =
            LayoutOfFamily(SettingsFamilyOf(rig.box.identity.deviceType, rig.box.identity.hardware));
        if (c.highest >= 0) {
            rig.box.image[L.limitStart + c.k] = char(c.highest);
            rig.box.image[L.valueStart + c.k] = char(c.highest);
        } else {
            rig.box.image[7 + c.k] = 2; // the map's highest option of this parameter
        }
        if (c.counted > 0)
            rig.box.image[L.countStart + 1] = char(c.counted);
        rig.transport.plug(&rig.box);
        rig.window = &rig.start();
        TfrmInterface &w = *rig.window;
        rig.time.pump.pumpUntil([&] { return w.session().settingsRead() && !w.session().isBusy(); },
                                rig.time.now() + 5000);
        ASSERT_TRUE(w.session().settingsRead());
        QComboBox *combo = rig.combo(c.k);
        QWidget *box = w.pages().itemControls(c.k).companion;
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
        EXPECT_EQ(combo->isEnabled(), c.combo);
        EXPECT_EQ(box->isEnabled(), c.box);
    }
}

} // namespace
