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
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

namespace
{

constexpr int kValues = 192, kLimits = 96, kDefaults = 32; // the generic family's image

// A generic controller image its model (the shipped "AIRPLANE_ESC" section) can show whole:
// every parameter on option `option` of its list (or its last), numbers inside their range.
QByteArray genericImage(const QString &langIni, int option)
{
    VERSION m;
    ModelLoadNotes notes;
    ReadParameterModel(IniFile(langIni), QStringLiteral("AIRPLANE_ESC"), m, &notes);
    QByteArray image(240, '\0');
    image[1] = char(m.max); // parameters the controller knows
    for (int i = 0; i < m.item; ++i) {
        const ITEM &it = m.items[size_t(i)];
        const qsizetype n = ExpandValueList(it._evalue).size();
        if (!ModeHasCombo(it._mode) || n == 0)
            continue;
        image[kLimits + i] = char(n - 1);
        image[kValues + i] = char(qMin<qsizetype>(option, n - 1));
        image[kDefaults + i] = 0;
        if (ModeHasSpin(it._mode)) { // 16-bit custom range and value, high byte first
            image[kLimits + 16 + 2 * i + 1] = 0;
            image[kLimits + 48 + 2 * i] = char(1000 >> 8);
            image[kLimits + 48 + 2 * i + 1] = char(1000 & 0xFF);
            image[kValues + 16 + 2 * i + 1] = 10;
        }
    }
    return image;
}

struct SettingsRig : WindowRig {
    SimBox box;
    TfrmInterface *window = nullptr;

    // Plugs a generic controller in and waits for its pages.
    void identify()
    {
        box.applyPreset(QStringLiteral("generic"));
        box.image = genericImage(folder.path(QStringLiteral("lang.ini")), 1);
        box.factoryImage = genericImage(folder.path(QStringLiteral("lang.ini")), 0);
        transport.plug(&box);
        window = &start();
        time.pump.pumpUntil(
            [this] { return window->session().settingsRead() && !window->session().isBusy(); },
            time.now() + 5000);
        ASSERT_TRUE(window->session().settingsRead());
    }
    QComboBox *combo(int k) const
    {
        return window->findChild<QComboBox *>(QStringLiteral("cbItem%1").arg(k));
    }
    bool idle() const { return !window->session().isBusy() && window->isEnabled(); }
};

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
    w.btnUpdateClick();
    w.btnDefaultClick();
    w.session().SetDemoMode(false);
    {
        DeviceSession::Operation operation(w.session());
        w.btnUpdateClick();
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
        EXPECT_EQ(w.progressForm(), nullptr) << fault.name;
        EXPECT_EQ(rig.box.stats.writesCompleted, 0) << fault.name;
    }
}

// Apply fails, the controller is identified and read again: the pages keep the user's edit
// (and follow the controller where the user changed nothing), and a later Apply writes it.
TEST(SettingsRoad, AFailedWriteKeepsTheEditThroughTheNewRead)
{
    SettingsRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    const int infoRequests = rig.box.stats.infoRequests;
    rig.box.faults.command = bcWriteSettings;
    rig.box.faults.lostAckToHost = {2, -1};
    rig.combo(0)->setCurrentIndex(3);
    rig.box.image[kValues + 1] = 2; // meanwhile the controller's own value of item 1 changed
    w.ui->btnUpdate->click();
    ASSERT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...fail!");

    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return rig.box.stats.infoRequests > infoRequests && w.session().settingsRead() && rig.idle(); },
        rig.time.now() + 10000));
    EXPECT_EQ(rig.combo(0)->currentIndex(), 3);
    EXPECT_EQ(rig.combo(1)->currentIndex(), 2);
    EXPECT_TRUE(w.ui->eMessage->toPlainText().contains("The controller was read again."));

    rig.box.faults = SimFaults();
    w.ui->btnUpdate->click();
    EXPECT_EQ(rig.folder.dialogs.last(), "Send Settings to ESC...ok!");
    EXPECT_EQ(rig.box.image[kValues + 0], 3);
    EXPECT_EQ(rig.box.image[kValues + 1], 2);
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
        identifiedUnderDialog = rig.box.stats.infoRequests - infoRequests;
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
    EXPECT_TRUE(w.ui->eMessage->toPlainText().contains("Read profile from ESC...fail!"));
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
        auto *box = w.findChild<QWidget *>(QStringLiteral("eItem%1").arg(c.k));
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
        EXPECT_EQ(combo->isEnabled(), c.combo);
        EXPECT_EQ(box->isEnabled(), c.box);
    }
}

} // namespace
