// The poll pass: identification, supported and unsupported controllers, the automatic
// settings read and its counter, communication off, and the settings read itself.
#include "app/lamp.h"
#include "app/pages/pagescontroller.h"
#include "link/deviceidentity.h"
#include "support/pagecontrols.h"
#include "support/useractions.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QComboBox>
#include <QListWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// Builds n bytes where byte k is k*13+seed, cut to a char. With seed 3 the bytes begin 3, 16, 29,
// so images with different seeds differ, and a copy shifted by one byte does not match.
QByteArray pattern(int n, int seed = 3)
{
    QByteArray b(n, '\0');
    for (int k = 0; k < n; ++k)
        b[k] = char(k * 13 + seed);
    return b;
}

// Copies the first n bytes of the session's settings image into a QByteArray, so they can be
// compared with the box's image. n must not exceed the size of the image.
QByteArray imageStart(const TfrmInterface &w, int n)
{
    return QByteArray(reinterpret_cast<const char *>(w.session().settingsImage().data()), n);
}

// Advances simulated time, not wall time, until done returns true or maxMs have passed. It returns
// whether done was reached, so callers can assert on it.
bool runUntil(WindowRig &rig, const std::function<bool()> &done, quint64 maxMs = 10000)
{
    return rig.time.pump.pumpUntil(done, rig.time.now() + maxMs);
}

// Dialogs that say the settings could not be read (an unsupported controller's adds a line).
int readErrorDialogs(const WindowRig &rig)
{
    return int(std::count_if(rig.folder.dialogs.cbegin(), rig.folder.dialogs.cend(), [](const QString &d) {
        // Only the first line is compared, so the dialog of an unsupported controller, which
        // carries an extra line, still counts.
        return d.section(QLatin1Char('\n'), 0, 0) == QLatin1String("Read ESC Settings Error!");
    }));
}

TEST(Identification, SupportedControllerIsReadAutomatically)
{
    WindowRig rig;
    SimBox box;
    box.image = pattern(240);
    TfrmInterface &w = rig.startWith(box);
    EXPECT_EQ(w.session().deviceType(), "AIRPLANE_ESC");
    EXPECT_EQ(w.session().hardwareVersion(), "QXM-DV80A00719KT");
    EXPECT_EQ(w.session().firmwareVersion(), "A3.01");
    EXPECT_TRUE(w.session().connected());
    EXPECT_TRUE(w.session().settingsRead());
    EXPECT_EQ(imageStart(w, 240), box.image);
    // Byte 240 lies past the 240 bytes the box sent, and it must still be zero after the read.
    EXPECT_EQ(w.session().settingsImage()[240], 0);
    EXPECT_EQ(box.stats.lastMode, 0xFF); // the automatic read's mode
    EXPECT_EQ(w.session().layout(), LayoutOfFamily(TSettingsFamily::Generic));
    EXPECT_EQ(w.session().autoReadCount(), 0);
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::On);
    EXPECT_EQ(w.progress().form(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_FALSE(w.session().polling());
    EXPECT_FALSE(w.session().autoRead());
    for (QAction *item : w.ui->Version1->actions())
        EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(readErrorDialogs(rig), 0);
    // From now on each tick only handshakes.
    rig.run(2000);
    // Counts of one show that the 2000 ms of further ticks asked for neither identification nor
    // settings again.
    EXPECT_EQ(box.stats.infoRequests, 1);
    EXPECT_EQ(box.stats.readRequests, 1);
}

TEST(Identification, AirplaneTypesAskWithTheCommandForm)
{
    WindowRig rig;
    SimBox box;
    box.applyPreset(QStringLiteral("glider"));
    TfrmInterface &w = rig.startWith(box);
    EXPECT_TRUE(w.session().settingsRead());
    // For the glider preset the simulator records -1 as the last mode, where the generic
    // controller's automatic read recorded 0xFF, and the layout is the airplane family's.
    EXPECT_EQ(box.stats.lastMode, -1);
    EXPECT_EQ(w.session().layout(), LayoutOfFamily(TSettingsFamily::Airplane));
}

TEST(Identification, TheBlocksOfTheReplyAreKeptByRule)
{
    WindowRig rig;
    SimBox box;
    // A controller whose rule keeps its add-on block (a car with profiles) first.
    box.applyPreset(QStringLiteral("car"));
    // Filling block1 with 0xAA marks it, so the check below shows that the car's rule stored this
    // block as the add-on block.
    box.identity.block1.fill(0xAA);
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_EQ(w.session().addonBlock()[0], 0xAA);
    box.applyPreset(QStringLiteral("v4"));
    w.session().SetDeviceKind(TDeviceKind::dkEsc); // identified anew
    rig.run(1000);
    // Under the v4 preset the same block1 becomes the device block. The add-on block is not
    // rewritten, so it still holds the car's marked bytes.
    EXPECT_EQ(w.session().deviceBlock(), box.identity.block1);
    EXPECT_FALSE(w.session().maskValid());
    EXPECT_EQ(w.session().addonBlock()[0], 0xAA); // unchanged by the V4 rule
    EXPECT_EQ(w.session().layout(), (TSettingsLayout{48, 96, 64, 96, 144, 16}));
}

TEST(Identification, UnsupportedControllerLeavesNothingWritable)
{
    WindowRig rig;
    SimBox box;
    TfrmInterface &w = rig.startWith(box);
    ASSERT_TRUE(w.session().settingsRead());
    // Whatever an earlier controller left enabled.
    w.ui->btnUpdate->setEnabled(true);
    w.ui->btnDefault->setEnabled(true);
    w.firmware().form().btnUpgrade->setEnabled(true);

    box.applyPreset(QStringLiteral("opto"));
    w.session().SetDeviceKind(TDeviceKind::dkEsc); // the kind chosen again: identified anew
    rig.run(1000);
    EXPECT_EQ(w.session().firmwareVersion(), "G1.20_OPTO");
    // Exactly one read-error dialog appears: the opto firmware is identified but turned away. The
    // count is checked again after more polling, to show it is not raised on every pass.
    EXPECT_EQ(readErrorDialogs(rig), 1);
    EXPECT_TRUE(w.session().connected()); // not asked again until the link is lost
    EXPECT_FALSE(w.session().settingsRead());
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    EXPECT_EQ(w.ui->Circle2->fill(), Lamp::Off);
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    EXPECT_FALSE(w.ui->btnDefault->isEnabled());
    EXPECT_FALSE(w.firmware().form().btnUpgrade->isEnabled());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_EQ(box.stats.readRequests, 1); // no read of the unsupported one
    rig.run(2000);
    // Two information requests in all: the first identification and the one after SetDeviceKind.
    // The session stays connected, so later ticks do not ask again.
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_EQ(readErrorDialogs(rig), 1);
}

TEST(Identification, AFailedInformationReplyIsRetriedSilently)
{
    WindowRig rig;
    SimBox box;
    box.faults.command = bcGetInformation;
    box.faults.badCrc = {0, 10}; // five NAKs end the first identification, more the second
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    // With no extra time run, the first identification has failed without a dialog. The session is
    // not connected, one request was sent, and the window is still enabled.
    rig.run(0);
    EXPECT_FALSE(w.session().connected());
    EXPECT_EQ(box.stats.infoRequests, 1);
    EXPECT_TRUE(rig.folder.dialogs.isEmpty());
    EXPECT_TRUE(w.isEnabled());
    // Within the next 3000 ms a later poll identifies the box, so the failure was retried without
    // telling the user.
    rig.run(3000);
    EXPECT_TRUE(w.session().connected());
    EXPECT_EQ(w.session().deviceType(), "AIRPLANE_ESC");
}

TEST(Communication, SwitchedOffWritesOneDisconnect)
{
    WindowRig rig;
    SimBox box;
    TfrmInterface &w = rig.startWith(box);
    ASSERT_TRUE(w.session().connected());
    user::click(w.ui->btnConnect);
    ASSERT_FALSE(w.session().commEnabled());
    // The log is cleared after the click, so only the writes made while communication is off are
    // counted.
    rig.transport.writeLog.clear();
    rig.run(2000);
    ASSERT_EQ(rig.transport.writeLog.size(), 1);
    // Only the first five bytes of the single report are compared, as hex text; the box counts
    // that report as a disconnect.
    EXPECT_EQ(rig.transport.writeLog[0].report.left(5).toHex(' '), "01 a5 05 fa 5a");
    EXPECT_EQ(box.stats.disconnects, 1);
    EXPECT_EQ(w.session().disconnectSent(), 1);
    EXPECT_TRUE(w.session().connected()); // the identified state stays
}

TEST(Identification, UpgradeCheckNoticesAnotherFirmware)
{
    WindowRig rig;
    SimBox box;
    TfrmInterface &w = rig.startWith(box);
    ASSERT_TRUE(w.session().connected());
    // GetInformation is called directly only while this Operation on the session is alive, here
    // until the end of the test.
    DeviceSession::Operation operation(w.session());
    // The firmware is the same as at identification, so the code is empty and the session stays
    // connected.
    EXPECT_EQ(w.session().GetInformation(false).code, "");
    EXPECT_TRUE(w.session().connected());
    box.identity.firmware = QStringLiteral("A3.02");
    // A changed firmware version makes the reply an OtherController result with the code Error.
    // The session drops the connection and records the new version.
    const DeviceResult other = w.session().GetInformation(false);
    EXPECT_EQ(other.kind, DeviceResult::Kind::OtherController);
    EXPECT_EQ(other.code, "Error.");
    EXPECT_FALSE(w.session().connected());
    EXPECT_EQ(w.session().firmwareVersion(), "A3.02");
    box.faults.silent = true;
    // With the box silent, a call with true returns Get Information Fail., and the stored firmware
    // version stays the last one seen.
    EXPECT_EQ(w.session().GetInformation(true).code, "Get Information Fail.");
    EXPECT_EQ(w.session().firmwareVersion(), "A3.02");
}

TEST(GetSettings, ResultTexts)
{
    WindowRig rig;
    SimBox box;
    TfrmInterface &w = rig.startWith(box);
    ASSERT_TRUE(w.session().connected());

    user::click(w.ui->btnConnect); // the connect switch off darkens the lamp
    {
        DeviceSession::Operation operation(w.session());
        rig.transport.writeLog.clear();
        // With communication switched off, GetSettings returns USB Error and writes nothing to the
        // transport.
        EXPECT_EQ(w.session().GetSettings().code, "USB Error");
        EXPECT_TRUE(rig.transport.writeLog.isEmpty());
    }

    user::click(w.ui->btnConnect); // on again: identified anew, the lamp lit
    // Waits for the lamp, a finished read and the end of polling, so the direct GetSettings calls
    // below do not overlap the automatic read.
    ASSERT_TRUE(runUntil(rig, [&] {
        return w.session().deviceLampOn() && w.session().settingsRead() && !w.session().polling();
    }));
    {
        DeviceSession::Operation operation(w.session());
        // A new image with seed 9, so the comparison below shows that this call's read filled the
        // session image.
        box.image = pattern(240, 9);
        EXPECT_EQ(w.session().GetSettings().code, "");
        EXPECT_EQ(imageStart(w, 240), box.image);

        box.faults.silent = true;
        const quint64 t0 = rig.time.now();
        EXPECT_EQ(w.session().GetSettings().code, "Return Fail.");
        // The test expects exactly 5 * (750 + 50) = 4000 ms of simulated time to pass with the
        // silent box before Return Fail. is returned.
        EXPECT_EQ(rig.time.now() - t0, 5 * (750 + 50u));

        // Failing the next 1000 writes is enough to outlast the call, which returns Connect Fail.
        // Both faults are reset before the Operation scope closes.
        rig.transport.failWrites = 1000;
        EXPECT_EQ(w.session().GetSettings().code, "Connect Fail.");
        rig.transport.failWrites = 0;
        box.faults.silent = false;
    }
    // Outside the Operation scope the same call returns Error., even though the box answers again.
    EXPECT_EQ(w.session().GetSettings().code, "Error.");
}

// Commands 9 and 10 carry the profile the pages hold; the automatic read its own mode.
TEST(Packets, ModeByteFromTheProfileThePagesHold)
{
    WindowRig rig;
    SimBox box;
    box.applyPreset(QStringLiteral("v4"));
    box.image[96] = 2; // three profiles
    box.image[48] = 2; // the controller is on the third
    TfrmInterface &w = rig.start();
    DeviceSession *ctx = &w.session();
    EXPECT_EQ(ctx->modeByte(), 0xFF); // no pages, no profiles
    bool duringTheRead = false;
    // The hook runs on box traffic. While the first read request is handled, it records whether
    // the session calls this an automatic read, and it checks that the mode byte is still 0xFF,
    // although the image says profile 2.
    box.log = [&](const QString &) {
        // duringTheRead makes the check run once, even though the hook fires for every message
        // while readRequests is 1.
        if (box.stats.readRequests == 1 && !duringTheRead) {
            duringTheRead = ctx->autoRead();
            EXPECT_EQ(ctx->modeByte(), 0xFF);
        }
    };
    rig.transport.plug(&box);
    ASSERT_TRUE(runUntil(rig, [&] { return ctx->settingsRead() && !ctx->polling(); }));
    EXPECT_TRUE(duringTheRead);
    // Cleared so the hook's checks cannot run during the restore below, where the mode byte is 2.
    box.log = nullptr;
    EXPECT_EQ(w.pages().profileIndex(), 2);
    // Once the pages are built, the mode byte follows the profile they hold, the 2 stored at byte
    // 48.
    EXPECT_EQ(ctx->modeByte(), 2);
    user::click(w.ui->btnDefault);
    EXPECT_EQ(box.stats.lastMode, 2); // the restore of the profile shown
}

TEST(Identification, AControllerNoDatabaseListsSaysWhyItCannotBeWritten)
{
    WindowRig rig;
    SimBox box;
    box.identity.deviceType = QStringLiteral("UNLISTED_ESC"); // supported by its hardware code
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    ASSERT_TRUE(runUntil(rig, [&] { return w.session().settingsRead() && !w.session().polling(); }));
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    EXPECT_FALSE(w.ui->btnDefault->isEnabled());
    const QString log = page::LogText(w);
    EXPECT_TRUE(log.contains("No settings database lists UNLISTED_ESC QXM-DV80A00719KT")) << qPrintable(log);
    // Exactly one occurrence: the reason is logged once and is not repeated on later passes.
    EXPECT_EQ(log.count("No settings database"), 1);
}

// The reason comes in the language the user chose from the menu bar.
TEST(Identification, WhyAControllerCannotBeWrittenIsToldInEachLanguage)
{
    const struct {
        const char *menu;
        const char *text;
    } cases[] = {
        {"German(G)", "Keine Einstellungsdatenbank führt UNLISTED_ESC QXM-DV80A00719KT"},
        {"Japanese(J)", "UNLISTED_ESC QXM-DV80A00719KT を含む設定データベースがありません"},
        {"Traditional Chinese(C)", "沒有設定資料庫列出 UNLISTED_ESC QXM-DV80A00719KT"},
    };
    // Each language gets its own rig and box, so no language choice or log text carries over from
    // one case to the next.
    for (const auto &c : cases) {
        WindowRig rig;
        SimBox box;
        box.identity.deviceType = QStringLiteral("UNLISTED_ESC");
        rig.transport.plug(&box);
        TfrmInterface &w = rig.start();
        QAction *language = user::menuItem(w.menuBar(), {"File", c.menu});
        ASSERT_NE(language, nullptr) << c.menu;
        // The language is switched before any time is pumped, so the read and its log line come
        // after the change.
        language->trigger();
        ASSERT_TRUE(runUntil(rig, [&] { return w.session().settingsRead() && !w.session().polling(); }));
        const QString log = page::LogText(w);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.text))) << c.menu << qPrintable(log);
        // The English text must be absent, so the reason is not logged in English as well as in
        // the translation.
        EXPECT_FALSE(log.contains("No settings database")) << c.menu;
    }
}

// A box whose controller does not identify itself (its replies come too late) is polled on;
// the log says why once, not once a pass.
TEST(Identification, AControllerThatDoesNotIdentifyItselfIsToldOnce)
{
    WindowRig rig;
    SimBox box;
    box.faults.lateMs = 300;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    // Ten seconds of polling with replies that arrive too late: at least two information requests
    // are sent, yet the reason is logged only once.
    rig.run(10000);
    ASSERT_GE(box.stats.infoRequests, 2);
    EXPECT_FALSE(w.session().connected());
    const QString log = page::LogText(w);
    EXPECT_EQ(log.count("the controller did not identify itself"), 1) << qPrintable(log);
}

TEST(AutomaticRead, AShortReadLeavesWritingOff)
{
    WindowRig rig;
    SimBox box;
    box.image = pattern(200); // the generic family writes bytes 176 to 239
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    // Two read requests, the automatic read and one more, must both have come back short before
    // the checks below.
    ASSERT_TRUE(runUntil(rig, [&] { return box.stats.readRequests == 2 && !w.session().polling(); }));
    EXPECT_FALSE(w.session().settingsRead());
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    EXPECT_FALSE(w.ui->btnDefault->isEnabled());
    emit w.ui->btnUpdate->clicked(); // the handler, whatever the button shows
    // No write reaches the box and no dialog opens, so the Update handler does nothing while the
    // settings are unread, even when it is called directly.
    EXPECT_EQ(box.stats.writesCompleted, 0);
    EXPECT_TRUE(rig.folder.dialogs.isEmpty());
}

} // namespace
