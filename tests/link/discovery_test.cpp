// Box discovery, selection, replug and the poll timer of the device session, on virtual time.
#include "sessionrig.h"

#include <gtest/gtest.h>

namespace
{

// Counts as identified only when the session is connected and has reported a device type.
bool identified(const DeviceSession &s)
{
    return s.connected() && !s.deviceType().isEmpty();
}

// Writes of the host that were handshakes, by time.
QList<quint64> handshakeTimes(const SimTransport &transport)
{
    QList<quint64> times;
    // A write counts as a handshake when its report is longer than 4 bytes with byte 2 zero and
    // byte 3 0xFF. Times come out in write-log order.
    for (const auto &write : transport.writeLog)
        if (write.report.size() > 4 && uint8_t(write.report[2]) == 0 && uint8_t(write.report[3]) == 0xFF)
            times << write.at;
    return times;
}

// With no box the poll timer stays off and nothing is ever written.
TEST(Discovery, NoBox)
{
    SessionRig rig;
    rig.run(1000);
    EXPECT_TRUE(rig.view.boxes.isEmpty());
    EXPECT_EQ(rig.s().device(), nullptr);
    EXPECT_FALSE(rig.timer.isEnabled());
    EXPECT_FALSE(rig.view.deviceLampOn);
    EXPECT_TRUE(rig.transport.writeLog.isEmpty());
}

TEST(Discovery, OneBoxIsSelectedAndIdentified)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box);
    EXPECT_TRUE(rig.view.boxes.isEmpty()); // the first scan waits for the event loop
    // Zero milliseconds of virtual time is enough for the queued scan to list and select the box
    // and start the timer. The identification only shows after the following second.
    rig.run(0);
    EXPECT_EQ(rig.view.boxes, QStringList{"USB Program Box"});
    EXPECT_EQ(rig.view.selectedBox, 0);
    EXPECT_NE(rig.s().device(), nullptr);
    EXPECT_TRUE(rig.timer.isEnabled());
    rig.run(1000);
    EXPECT_TRUE(identified(rig.s()));
    EXPECT_EQ(box.stats.infoRequests, 1);
}

// Two boxes with the same IDs are both listed. Only the last one is selected and handshaked, and
// the type comes from its "glider" preset.
TEST(Discovery, TwoBoxesTheLastOneIsPolled)
{
    SessionRig rig;
    SimBox first, second;
    second.applyPreset(QStringLiteral("glider"));
    rig.transport.plug(&first, {0x10C4, 0x82CD, QStringLiteral("Box A"), true});
    rig.transport.plug(&second, {0x10C4, 0x82CD, QStringLiteral("Box B"), true});
    rig.run(1000);
    EXPECT_EQ(rig.view.boxes, (QStringList{"Box A", "Box B"}));
    EXPECT_EQ(rig.view.selectedBox, 1);
    EXPECT_EQ(first.stats.handshakes, 0);
    EXPECT_GT(second.stats.handshakes, 0);
    EXPECT_EQ(rig.s().deviceType(), "AIRPLANE");
}

// The same box plugged with a different product ID, or a different vendor ID, is neither listed
// nor contacted.
TEST(Discovery, AForeignProductIsNotListed)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box, {0x10C4, 0x82CE, QStringLiteral("Other"), true});
    rig.transport.plug(&box, {0x10C5, 0x82CD, QStringLiteral("Other"), true});
    rig.run(1000);
    EXPECT_TRUE(rig.view.boxes.isEmpty());
    EXPECT_EQ(box.stats.handshakes, 0);
}

// The box is listed and selected but opened without read-write access. No handshake is ever sent,
// a log line names a rules file, and the session neither polls nor goes busy.
TEST(Discovery, ABoxThatCannotBeOpenedIsListedButNeverAnswers)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box, {0x10C4, 0x82CD, QStringLiteral("USB Program Box"), false});
    rig.run(3000);
    ASSERT_EQ(rig.view.boxes.size(), 1);
    ASSERT_NE(rig.s().device(), nullptr);
    EXPECT_FALSE(rig.s().device()->isReadWrite());
    EXPECT_FALSE(identified(rig.s()));
    EXPECT_EQ(box.stats.handshakes, 0);
    ASSERT_FALSE(rig.view.log.isEmpty());
    EXPECT_TRUE(rig.view.log.last().contains("70-quendral-program-box.rules"));
    EXPECT_FALSE(rig.s().isBusy());
    EXPECT_FALSE(rig.s().polling());
}

TEST(Discovery, ReplugResetsAndIdentifiesAfresh)
{
    SessionRig rig;
    SimBox box;
    const QString path = rig.transport.plug(&box);
    ASSERT_TRUE(rig.identified());
    const int resets = rig.view.resets;
    DeviceSession &s = rig.s();

    // Unplugging clears the device, the identity, every state flag and the lamp. It also runs a
    // reset and stops the poll timer.
    rig.transport.unplug(path);
    rig.run(0);
    EXPECT_TRUE(rig.view.boxes.isEmpty());
    EXPECT_EQ(s.device(), nullptr);
    EXPECT_TRUE(s.deviceType().isEmpty());
    EXPECT_TRUE(s.firmwareVersion().isEmpty());
    EXPECT_FALSE(s.connected());
    EXPECT_FALSE(s.settingsRead());
    EXPECT_FALSE(s.deviceLampOn());
    EXPECT_GT(rig.view.resets, resets);
    EXPECT_FALSE(rig.timer.isEnabled());

    // Replugging the same path starts from scratch: a second identification brings a second
    // automatic read.
    rig.transport.replug(path);
    rig.run(1000);
    EXPECT_TRUE(identified(s));
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_EQ(box.stats.readRequests, 2); // a new automatic read
}

// With 1 ms latency each way, a keep-alive pass takes 2 ms and the next one follows 150 ms after
// it ends, making ticks 152 ms apart. Keep-alives never identify again.
TEST(PollTimer, KeepAliveEvery150msAfterThePassEnds)
{
    SessionRig rig;
    SimBox box;
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    rig.run(2000);
    ASSERT_TRUE(identified(rig.s()));
    const int before = handshakeTimes(rig.transport).size();
    rig.run(1520);
    const QList<quint64> times = handshakeTimes(rig.transport).mid(before);
    ASSERT_EQ(times.size(), 10);
    // Each pass: the handshake out (1 ms), the ready reply back (1 ms), then 150 ms.
    for (int k = 1; k < times.size(); ++k)
        EXPECT_EQ(times[k] - times[k - 1], 152u);
    EXPECT_EQ(box.stats.infoRequests, 1);
}

// With the box silent, five handshakes go out 150 ms apart: the fifth at 4 * 150 = 600 ms. The
// pass fails at 750 ms and the next tick starts 150 ms later, at 900 ms. Once the box answers
// again it is identified a second time.
TEST(PollTimer, LostKeepAliveAfterFiveHandshakes)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box);
    rig.run(1000);
    ASSERT_TRUE(identified(rig.s()));
    box.faults.silent = true;
    const int before = handshakeTimes(rig.transport).size();
    rig.run(1000);
    const QList<quint64> times = handshakeTimes(rig.transport).mid(before);
    ASSERT_GE(times.size(), 6);
    const quint64 t0 = times[0];
    EXPECT_EQ(times[4] - t0, 600u); // five tries 150 ms apart
    EXPECT_EQ(times[5] - t0, 900u); // the failed pass ended at 750, the next tick 150 later
    EXPECT_FALSE(rig.s().connected());
    EXPECT_FALSE(rig.s().deviceLampOn());
    EXPECT_GE(rig.view.lost, 1);
    EXPECT_FALSE(rig.view.busy);

    box.faults.silent = false;
    rig.run(1000);
    EXPECT_TRUE(identified(rig.s()));
    EXPECT_EQ(box.stats.infoRequests, 2);
}

// The 40 ms latency stretches every pass. The wrapper tracks nesting depth, and a second box is
// plugged at four moments so that some device changes arrive mid-tick.
TEST(PollTimer, TicksNeverOverlapEvenWhenDevicesChangeDuringPasses)
{
    SessionRig rig;
    SimBox box, other;
    rig.transport.latencyMs = 40; // long passes
    rig.transport.plug(&box);
    int depth = 0, deepest = 0, ticks = 0;
    rig.timer.setOnTimer([&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        rig.s().Timer1Timer();
        --depth;
    });
    int changesInsideTicks = 0;
    QObject::connect(rig.hid.get(), &HidController::deviceChange, rig.hid.get(),
                     [&] { changesInsideTicks += rig.timer.inTick(); });
    for (quint64 at : {30u, 500u, 1210u, 2000u})
        rig.time.pump.post(at, [&] { rig.transport.plug(&other); });
    rig.run(6000);
    EXPECT_GE(changesInsideTicks, 2);
    EXPECT_EQ(deepest, 1);
    EXPECT_GT(ticks, 5);
    EXPECT_EQ(rig.view.resetsWhileBusy, 0); // each change waited for its pass
    EXPECT_TRUE(rig.timer.isEnabled());
    EXPECT_FALSE(rig.timer.inTick());
    EXPECT_TRUE(identified(rig.s()));
}

// The first tick restarts the timer from inside itself, which fires the next tick as soon as it
// returns, at 40 ms. From then on ticks come 150 ms after a tick ends: 40 + 40 + 150 = 230. After
// stop no tick comes for a whole second.
TEST(PollTimer, ARestartInsideATickTicksRightAfterIt)
{
    VirtualTime time;
    PollTimer timer(150);
    QList<quint64> at;
    bool restartOnce = true;
    timer.setOnTimer([&] {
        at << time.now();
        time.pump.waitMilliseconds(40); // the pass pumps events
        if (restartOnce) {
            restartOnce = false;
            timer.stop();
            timer.start();
        }
    });
    const quint64 t0 = time.now();
    timer.start();
    time.pump.advance(500);
    ASSERT_GE(at.size(), 3);
    EXPECT_EQ(at[0] - t0, 0u);
    EXPECT_EQ(at[1] - t0, 40u);  // at once after the tick that restarted it
    EXPECT_EQ(at[2] - t0, 230u); // then 150 ms after the end of the tick
    timer.stop();
    const int count = at.size();
    time.pump.advance(1000);
    EXPECT_EQ(at.size(), count);
}

// In demo mode the timer keeps running but never writes. While an operation is held it writes
// nothing either. Once the operation ends, identification proceeds.
TEST(PollTimer, IdleInDemoModeAndWhileBusy)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box);
    rig.s().SetDemoMode(true);
    rig.run(1000);
    EXPECT_TRUE(rig.timer.isEnabled());
    EXPECT_TRUE(rig.transport.writeLog.isEmpty());
    rig.s().SetDemoMode(false);
    {
        DeviceSession::Operation operation(rig.s());
        rig.run(1000);
        EXPECT_TRUE(rig.transport.writeLog.isEmpty());
    }
    rig.run(1000);
    EXPECT_TRUE(identified(rig.s()));
}

// Changing the device kind clears identification. The next tick identifies again, after which the
// reidentify flag is false.
TEST(PollTimer, ADeviceKindChangeForcesANewIdentification)
{
    SessionRig rig;
    SimBox box;
    rig.transport.plug(&box);
    rig.run(1000);
    ASSERT_TRUE(identified(rig.s()));
    rig.s().SetDeviceKind(TDeviceKind::dkEsc);
    rig.run(1000);
    EXPECT_FALSE(rig.s().reidentify());
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_TRUE(identified(rig.s()));
}

} // namespace
