// The device session without a window: identification and the automatic read, the result
// texts of the operations, and the busy discipline when the box drops out mid-operation.
#include "sessionrig.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Fills n bytes with k * 13 + seed, keeping the low byte, so two seeds give different images of
// the same length. Seed 3 gives 3, 16, 29 for k = 0..2, and k = 20 gives 263, stored as 7.
QByteArray pattern(int n, int seed = 3)
{
    QByteArray b(n, '\0');
    for (int k = 0; k < n; ++k)
        b[k] = char(k * 13 + seed);
    return b;
}

// Copies the first n bytes of the session's settings image into a QByteArray so they can be
// compared with the box's bytes. n must not exceed the size of the image.
QByteArray imageStart(const DeviceSession &s, int n)
{
    return QByteArray(reinterpret_cast<const char *>(s.settingsImage().data()), n);
}

// A full 240-byte image is read during identification. The progress maximum equals that byte
// count, and the dialog and busy state are gone again by the end. The read goes out with mode byte
// 0xFF, as the mode-byte test below also checks.
TEST(Session, IdentifiesAndReadsASupportedController)
{
    SessionRig rig;
    SimBox box;
    box.image = pattern(240);
    rig.transport.plug(&box);
    // Everything below depends on the identification and its automatic read having finished, so
    // the test stops here if they did not.
    ASSERT_TRUE(rig.identified());
    DeviceSession &s = rig.s();
    EXPECT_EQ(rig.view.boxes, QStringList{"USB Program Box"});
    EXPECT_EQ(s.deviceType(), "AIRPLANE_ESC");
    EXPECT_TRUE(s.connected());
    EXPECT_TRUE(s.deviceLampOn());
    EXPECT_TRUE(rig.view.deviceLampOn);
    EXPECT_EQ(imageStart(s, 240), box.image);
    EXPECT_EQ(box.stats.lastMode, 0xFF);
    EXPECT_EQ(rig.view.supported, 1);
    EXPECT_EQ(rig.view.reads, 1);
    EXPECT_EQ(rig.view.progressMax, 240);
    EXPECT_FALSE(rig.view.progressOpen);
    EXPECT_FALSE(rig.view.busy);
    EXPECT_FALSE(rig.view.readBlinking);
    EXPECT_TRUE(rig.view.dialogs.isEmpty());
}

// The "opto" preset answers identification with a model the program does not know. The session
// stays connected but its lamp stays off, and no settings read is ever sent.
TEST(Session, UnsupportedControllerIsToldOnceAndNotRead)
{
    SessionRig rig;
    SimBox box;
    box.applyPreset(QStringLiteral("opto"));
    rig.transport.plug(&box);
    // Two seconds of virtual time give the poll timer many ticks. The dialog must still appear
    // exactly once, and the box must see only one identification request.
    rig.run(2000);
    // Which controller answered, and that it is not one this program knows.
    EXPECT_EQ(rig.view.dialogs,
              QStringList{"Read ESC Settings Error!\nThis controller (AIRPLANE, QJ560_V1.00719KT, "
                          "firmware G1.20_OPTO) is not among the models this program knows. "
                          "Help > Database Update may bring it."});
    EXPECT_EQ(rig.view.controlsOff, 1);
    EXPECT_TRUE(rig.s().connected());
    EXPECT_FALSE(rig.s().deviceLampOn());
    EXPECT_GE(rig.view.controlsOff, 1);
    EXPECT_EQ(rig.view.supported, 0);
    EXPECT_EQ(box.stats.readRequests, 0);
    EXPECT_EQ(box.stats.infoRequests, 1);
}

// Reads are tried on the first two identifications; the third says so and builds pages
// without device values; later ones read nothing until the count starts again.
TEST(Session, AutomaticReadCounterAfterOneTwoThreeAndFourFailures)
{
    SessionRig rig;
    SimBox box;
    // Every settings read goes unanswered, so each identification ends in a failed automatic read
    // and drives the counter up by one.
    box.faults.command = bcReadSettings;
    box.faults.silence = {0, -1}; // no settings ever come
    box.faults.silenceMs = 0;
    rig.transport.plug(&box);
    DeviceSession &s = rig.s();
    // Waits until the box has seen `info` identification requests and the poll pass has ended.
    // Each call therefore covers one identification together with its read attempt.
    const auto pass = [&](int info) {
        return rig.runUntil([&] { return box.stats.infoRequests == info && !s.polling(); });
    };

    // After a failed read the session is not left connected. The next tick identifies again, and
    // this first failure shows no dialog.
    ASSERT_TRUE(pass(1));
    EXPECT_EQ(s.autoReadCount(), 1);
    EXPECT_FALSE(s.connected());
    EXPECT_FALSE(s.settingsRead());
    EXPECT_TRUE(rig.view.dialogs.isEmpty());
    EXPECT_FALSE(rig.view.busy);
    EXPECT_FALSE(rig.view.progressOpen);
    EXPECT_GE(rig.view.disabled, 1);

    ASSERT_TRUE(pass(2));
    EXPECT_EQ(s.autoReadCount(), 2);
    EXPECT_TRUE(rig.view.dialogs.isEmpty());

    // The third identification skips the read: the box still has two read requests. The session
    // reports the failure once and stays connected without settings.
    ASSERT_TRUE(pass(3));
    EXPECT_EQ(s.autoReadCount(), 3);
    EXPECT_EQ(box.stats.readRequests, 2); // the third pass does not read
    EXPECT_EQ(rig.view.dialogs, QStringList{"Read ESC Settings Error!"});
    EXPECT_EQ(rig.view.notReads, 1);
    EXPECT_TRUE(s.connected());
    EXPECT_FALSE(s.settingsRead());
    EXPECT_FALSE(rig.view.busy);

    // Choosing the kind again forces a new identification. At count 4 there is still no read, no
    // second dialog and no second not-read notice.
    s.SetDeviceKind(TDeviceKind::dkEsc); // the kind chosen again: identified anew
    ASSERT_TRUE(pass(4));
    EXPECT_EQ(s.autoReadCount(), 4);
    EXPECT_EQ(box.stats.readRequests, 2);
    EXPECT_EQ(rig.view.dialogs.size(), 1);
    EXPECT_EQ(rig.view.notReads, 1);
    EXPECT_TRUE(s.connected());
}

// Only the first read is silenced. The second identification reads successfully, which brings the
// counter from 1 back to 0 and builds pages once.
TEST(Session, AutomaticReadSuccessResetsTheCounter)
{
    SessionRig rig;
    SimBox box;
    box.faults.command = bcReadSettings;
    box.faults.silence = {0, 1};
    box.faults.silenceMs = 0;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.runUntil([&] { return box.stats.readRequests == 1 && !rig.s().polling(); }));
    EXPECT_EQ(rig.s().autoReadCount(), 1);
    ASSERT_TRUE(rig.identified());
    EXPECT_EQ(rig.s().autoReadCount(), 0);
    EXPECT_EQ(box.stats.readRequests, 2);
    EXPECT_EQ(rig.view.reads, 1);
}

// The box holds 200 bytes where 240 are expected. The session logs the short byte count to stderr,
// treats the read as failed and keeps none of those bytes.
TEST(Session, AShortSettingsReadIsAFailedRead)
{
    SessionRig rig;
    SimBox box;
    box.image = pattern(200); // the generic family's write window ends at 240
    rig.transport.plug(&box);
    // Capture has to start before the read so that the log line written during it is caught.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.runUntil([&] { return box.stats.readRequests == 1 && !rig.s().polling(); }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings read: 200 bytes"), std::string::npos) << err;
    EXPECT_FALSE(rig.s().settingsRead());
    EXPECT_FALSE(rig.s().connected()); // identified again on the next tick
    EXPECT_EQ(rig.view.reads, 0);      // no pages from it
    EXPECT_GE(rig.view.disabled, 1);
    // A failed read leaves the image zeroed rather than partly filled from the box.
    EXPECT_EQ(imageStart(rig.s(), 200), QByteArray(200, '\0'));
}

// After a good identification the box shrinks to 100 bytes. The profile read then fails, the image
// still holds the first 240 bytes and the pages are not rebuilt.
TEST(Session, AShortProfileReadLeavesTheImage)
{
    SessionRig rig;
    SimBox box;
    box.image = pattern(240);
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    box.image = pattern(100, 7);
    EXPECT_EQ(rig.s().ReadProfile(1).code, "Get Settings Fail.");
    EXPECT_EQ(imageStart(rig.s(), 240), pattern(240));
    EXPECT_EQ(rig.view.toPages, 0);
}

// Selects which of the three session calls a result case runs.
enum class Op { Read, Write, Restore };
struct ResultCase {
    Op op;
    const char *fault; // "silent", "refused", "dark"
    const char *result;
    // The quint64(-1) value means the duration is not checked, as the test below skips that
    // comparison.
    quint64 ms; // time the operation takes
};

class SessionResults : public testing::TestWithParam<ResultCase>
{
};

// Each case first identifies, then injects one fault. "silent" makes the box stop answering,
// "refused" makes the transport fail the next 1000 writes, and "dark" turns the connect switch
// off. The write log is cleared so the dark case can prove nothing was sent.
TEST_P(SessionResults, ResultTextAndTiming)
{
    const ResultCase c = GetParam();
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    DeviceSession &s = rig.s();
    if (QByteArray(c.fault) == "silent")
        box.faults.silent = true;
    else if (QByteArray(c.fault) == "refused")
        rig.transport.failWrites = 1000;
    else
        s.SwitchCommunication(); // the connect switch off darkens the lamp
    rig.transport.writeLog.clear();
    const quint64 t0 = rig.time.now();
    QString result;
    {
        // The operation runs while a DeviceSession::Operation lives, as in the other tests. The
        // inner braces end it before the checks.
        DeviceSession::Operation operation(s);
        result = (c.op == Op::Read    ? s.GetSettings()
                  : c.op == Op::Write ? s.UpdateSettings()
                                      : s.RestoreDefaults())
                     .code;
    }
    // The expected texts differ between calls: the Write strings carry no full stop and the Read
    // and Restore strings do. Comparisons are exact.
    EXPECT_EQ(result, c.result);
    if (c.ms != quint64(-1)) {
        EXPECT_EQ(rig.time.now() - t0, c.ms);
    }
    if (QByteArray(c.fault) == "dark") {
        EXPECT_TRUE(rig.transport.writeLog.isEmpty());
    }
    // In no fault case may a write or restore have completed on the box.
    EXPECT_EQ(box.stats.writesCompleted, 0);
    EXPECT_EQ(box.stats.restores, 0);
}

// Reads and writes pause 50 ms after each missing ready reply, the restore does not; a
// refused handshake gives up after five writes (about 150 ms).
INSTANTIATE_TEST_SUITE_P(Texts, SessionResults,
                         testing::Values(ResultCase{Op::Read, "silent", "Return Fail.", 5 * (750 + 50)},
                                         ResultCase{Op::Write, "silent", "Return Fail", 5 * (750 + 50)},
                                         ResultCase{Op::Restore, "silent", "Return Fail.", 5 * 750},
                                         ResultCase{Op::Read, "refused", "Connect Fail.", quint64(-1)},
                                         ResultCase{Op::Write, "refused", "Connect Fail", quint64(-1)},
                                         ResultCase{Op::Restore, "refused", "Connect Fail.", quint64(-1)},
                                         ResultCase{Op::Read, "dark", "USB Error", 0},
                                         ResultCase{Op::Write, "dark", "USB Error", 0},
                                         ResultCase{Op::Restore, "dark", "USB Error", 0}));

// The hook sets byte 180 to 0x42 when pages are turned into settings. After the write the box
// holds that byte, which shows the page contents were sent. Progress runs to its maximum of 64 and
// ends there.
TEST(Session, WriteAndRestoreOnAnAnsweringBox)
{
    SessionRig rig;
    SimBox box;
    box.image = pattern(240);
    box.factoryImage = pattern(240, 5);
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    DeviceSession &s = rig.s();
    rig.view.onPagesToSettings = [](std::span<uint8_t, kSettingsImageSize> image) { image[180] = 0x42; };
    {
        DeviceSession::Operation operation(s);
        EXPECT_TRUE(s.UpdateSettings().ok());
        EXPECT_EQ(rig.view.progressMax, 64);
        EXPECT_EQ(rig.view.progress, 64);
    }
    EXPECT_EQ(box.stats.writesCompleted, 1);
    EXPECT_EQ(uint8_t(box.image[180]), 0x42);
    {
        DeviceSession::Operation operation(s);
        EXPECT_TRUE(s.RestoreDefaults().ok());
    }
    // The restore leaves the session image equal to the box's factory image and rebuilds the pages
    // exactly once.
    EXPECT_EQ(box.stats.restores, 1);
    EXPECT_EQ(imageStart(s, 240), box.factoryImage);
    EXPECT_EQ(rig.view.toPages, 1);
    EXPECT_FALSE(rig.view.busy);
}

// Without any box the mode byte is 0xFF when no profile is chosen and follows the profile once one
// is chosen.
TEST(Session, ModeByteFollowsTheProfileOutsideTheAutomaticRead)
{
    SessionRig rig;
    DeviceSession &s = rig.s();
    EXPECT_EQ(s.modeByte(), 0xFF);
    rig.view.profile = 2;
    EXPECT_EQ(s.modeByte(), 2);
    // The automatic read of an identification, with the profile still selected.
    bool duringTheRead = false;
    // Runs while the identification's automatic read is under way. At that point the mode byte is
    // 0xFF even though profile 2 is selected, and it returns to 2 afterwards.
    rig.view.onSettingsRead = [&] {
        duringTheRead = s.autoRead();
        EXPECT_EQ(s.modeByte(), 0xFF);
    };
    SimBox box;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    EXPECT_TRUE(duringTheRead);
    EXPECT_EQ(s.modeByte(), 2);
}

// Switching off clears the caption, the device button and the lamp, and the box sees one
// disconnect. Switching on again brings a second identification and a second settings read.
TEST(Session, ConnectSwitchOffAndOn)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    DeviceSession &s = rig.s();
    s.SwitchCommunication();
    EXPECT_FALSE(rig.view.connectCaptionOn);
    EXPECT_FALSE(s.DeviceButtonAllowed());
    EXPECT_FALSE(s.deviceLampOn());
    rig.run(2000);
    EXPECT_EQ(box.stats.disconnects, 1);
    s.SwitchCommunication();
    EXPECT_TRUE(rig.view.connectCaptionOn);
    ASSERT_TRUE(
        rig.runUntil([&] { return box.stats.infoRequests == 2 && s.settingsRead() && !s.polling(); }));
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_EQ(box.stats.readRequests, 2);
}

// The recorder read holds the link like every operation, the view busy in the form that
// leaves Stop usable; Stop ends it at its next pass with the controller still identified.
TEST(Session, TheRecorderReadIsAnOperationTheUserCanStop)
{
    SessionRig rig;
    SimBox box;
    box.records = SimBox::makeRecords(2000);
    // Each record answer is delayed, so a full read would take far longer than the checks below
    // allow.
    box.faults.lateMs = 20; // a read of 30 s
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    DeviceSession &s = rig.s();
    bool busyWhileReading = false;
    // The test calls ReadRecorder synchronously, so this posted call can only run at 300 ms while
    // the read waits. That is when the session and view must both show busy, and when Stop is
    // pressed.
    rig.time.pump.post(300, [&] {
        busyWhileReading = s.isBusy() && rig.view.busy;
        s.StopRecorderRead();
    });
    std::vector<uint8_t> records(32768);
    const quint64 t0 = rig.time.now();
    EXPECT_FALSE(s.ReadRecorder(records.data(), int(records.size())));
    // Stopping ends the read within 1500 ms of virtual time instead of the full 30 s. Afterwards
    // the session is idle, still connected and its lamp is lit.
    EXPECT_LT(rig.time.now() - t0, 1500u);
    EXPECT_TRUE(busyWhileReading);
    EXPECT_EQ(box.stats.recorderRequests, 1);
    EXPECT_FALSE(s.isBusy());
    EXPECT_FALSE(rig.view.busy);
    EXPECT_TRUE(s.connected());
    EXPECT_TRUE(s.deviceLampOn());
}

// The box drops out inside an operation and is back within 60 ms: nothing of the device
// change (reset, poll, identification, rebuilt pages) runs inside the operation's waits;
// it runs once the operation has ended.
TEST(SessionBusy, UnplugInsideAProfileRead)
{
    SessionRig rig;
    SimBox box;
    box.image = pattern(240);
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    // Resets before the operation are recorded so that only the ones caused by the unplug are
    // counted.
    const int resets = rig.view.resets;
    box.faults.command = bcReadSettings;
    // The fifth read-settings command drops the box, which comes back 60 ms later.
    box.faults.unplug = {5, 1};
    box.faults.replugAfterMs = 60;
    rig.view.profile = 1;

    // While the read fails, nothing of the device change runs: there is no reset, no new
    // identification and no rebuilt pages. The change stays pending until the operation is over.
    const QString result = rig.s().ReadProfile(1).code;
    EXPECT_EQ(result, "Get Settings Fail.");
    EXPECT_EQ(rig.view.resets, resets);
    EXPECT_EQ(rig.view.resetsWhileBusy, 0);
    EXPECT_EQ(box.stats.infoRequests, 1);
    EXPECT_EQ(rig.view.toPages, 0);
    EXPECT_TRUE(rig.s().deviceChangePending());

    // Only after the operation does the change run. The reset comes first, then a second
    // identification that reads the settings, and the pending flag is cleared.
    ASSERT_TRUE(rig.runUntil(
        [&] { return box.stats.infoRequests == 2 && rig.s().settingsRead() && !rig.s().isBusy(); }));
    EXPECT_GT(rig.view.resets, resets); // after the operation
    EXPECT_EQ(rig.view.resetsWhileBusy, 0);
    EXPECT_FALSE(rig.s().deviceChangePending());
}

TEST(SessionBusy, UnplugInsideAWriteWhoseDialogStaysOpen)
{
    SessionRig rig;
    SimBox box;
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    DeviceSession &s = rig.s();
    const int resets = rig.view.resets;
    box.faults.command = bcWriteSettings;
    // The second write command drops the box.
    box.faults.unplug = {2, 1};
    box.faults.replugAfterMs = 60;

    QString result;
    {
        DeviceSession::Operation operation(s);
        result = s.UpdateSettings().code;
        // The user takes three seconds to answer the dialog.
        rig.view.dialogOpenMs = 3000;
        rig.view.message(QStringLiteral("fail"), smDialog);
        EXPECT_TRUE(rig.view.busy); // never enabled under the dialog
        EXPECT_EQ(rig.view.resets, resets);
        EXPECT_EQ(box.stats.infoRequests, 2); // the identification, the check before the write
    }
    EXPECT_EQ(result, "Update Settings Fail.");
    EXPECT_EQ(box.stats.writesCompleted, 0);
    // Once the operation's scope ends, the change is handled: a third identification reads
    // settings and the reset count rises.
    ASSERT_TRUE(rig.runUntil([&] { return box.stats.infoRequests == 3 && s.settingsRead() && !s.isBusy(); }));
    EXPECT_GT(rig.view.resets, resets); // after the operation
    EXPECT_EQ(rig.view.resetsWhileBusy, 0);
}

// The unplug hits the identification's own automatic read. The reset waits for that pass to end,
// and the later successful read leaves the counter at 0.
TEST(SessionBusy, UnplugInsideTheAutomaticReadWaitsForThePassToEnd)
{
    SessionRig rig;
    SimBox box;
    box.faults.command = bcReadSettings;
    box.faults.unplug = {5, 1};
    box.faults.replugAfterMs = 60;
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    ASSERT_TRUE(rig.runUntil(
        [&] { return box.stats.infoRequests == 2 && rig.s().settingsRead() && !rig.s().isBusy(); }));
    EXPECT_EQ(rig.view.resetsWhileBusy, 0);
    EXPECT_EQ(rig.s().autoReadCount(), 0);
}

} // namespace
