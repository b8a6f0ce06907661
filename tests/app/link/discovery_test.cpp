// Box discovery, selection, replug and the poll timer of the main window, on virtual time.
#include "app/lamp.h"
#include "link/polltimer.h"
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace
{

bool identified(const TfrmInterface &w)
{
    return w.FSession->FConnected && !w.FSession->FDeviceType.isEmpty();
}

TEST(Discovery, NoBox)
{
    WindowRig rig;
    TfrmInterface &w = rig.start();
    rig.run(1000);
    EXPECT_EQ(w.ui->DevListBox->count(), 0);
    EXPECT_EQ(w.FSession->FHidDevice, nullptr);
    EXPECT_FALSE(w.Timer1->isEnabled());
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    EXPECT_TRUE(rig.transport.writeLog.isEmpty());
}

TEST(Discovery, OneBoxIsSelectedAndIdentified)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    EXPECT_EQ(w.ui->DevListBox->count(), 0); // the first scan waits for the event loop
    rig.run(0);
    ASSERT_EQ(w.ui->DevListBox->count(), 1);
    EXPECT_EQ(w.ui->DevListBox->item(0)->text(), "USB Program Box");
    EXPECT_EQ(w.ui->DevListBox->currentRow(), 0);
    EXPECT_NE(w.FSession->FHidDevice, nullptr);
    EXPECT_TRUE(w.Timer1->isEnabled());
    rig.run(1000);
    EXPECT_TRUE(identified(w));
    EXPECT_EQ(box.stats.infoRequests, 1);
}

TEST(Discovery, TwoBoxesTheLastOneIsPolled)
{
    WindowRig rig;
    SimBox first, second;
    second.applyPreset(QStringLiteral("glider"));
    rig.transport.plug(&first, {0x10C4, 0x82CD, QStringLiteral("Box A"), true});
    rig.transport.plug(&second, {0x10C4, 0x82CD, QStringLiteral("Box B"), true});
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_EQ(w.ui->DevListBox->count(), 2);
    EXPECT_EQ(w.ui->DevListBox->currentItem()->text(), "Box B");
    EXPECT_EQ(first.stats.handshakes, 0);
    EXPECT_GT(second.stats.handshakes, 0);
    EXPECT_EQ(w.FSession->FDeviceType, "AIRPLANE");
}

TEST(Discovery, AForeignProductIsNotListed)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box, {0x10C4, 0x82CE, QStringLiteral("Other"), true});
    rig.transport.plug(&box, {0x10C5, 0x82CD, QStringLiteral("Other"), true});
    TfrmInterface &w = rig.start();
    rig.run(1000);
    EXPECT_EQ(w.ui->DevListBox->count(), 0);
    EXPECT_EQ(box.stats.handshakes, 0);
}

TEST(Discovery, ABoxThatCannotBeOpenedIsListedButNeverAnswers)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box, {0x10C4, 0x82CD, QStringLiteral("USB Program Box"), false});
    TfrmInterface &w = rig.start();
    rig.run(3000);
    ASSERT_EQ(w.ui->DevListBox->count(), 1);
    ASSERT_NE(w.FSession->FHidDevice, nullptr);
    EXPECT_FALSE(w.FSession->FHidDevice->isReadWrite());
    EXPECT_FALSE(identified(w));
    EXPECT_EQ(box.stats.handshakes, 0);
    EXPECT_TRUE(w.ui->eMessage->toPlainText().contains("70-quendral-program-box.rules"));
    EXPECT_FALSE(w.FSession->FBusy);
    EXPECT_FALSE(w.FSession->FPolling);
}

TEST(Discovery, ReplugResetsAndIdentifiesAfresh)
{
    WindowRig rig;
    SimBox box;
    const QString path = rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_TRUE(identified(w));
    ASSERT_TRUE(w.FSession->FSettingsRead);
    w.ShowInfo("note", smLog);

    rig.transport.unplug(path);
    rig.run(0);
    EXPECT_EQ(w.ui->DevListBox->count(), 0);
    EXPECT_EQ(w.FSession->FHidDevice, nullptr);
    EXPECT_TRUE(w.FSession->FDeviceType.isEmpty());
    EXPECT_TRUE(w.FSession->FFirmwareVersion.isEmpty());
    EXPECT_FALSE(w.FSession->FConnected);
    EXPECT_FALSE(w.FSession->FSettingsRead);
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    EXPECT_EQ(w.ui->Circle2->fill(), Lamp::Off);
    EXPECT_TRUE(w.ui->eMessage->toPlainText().isEmpty());
    EXPECT_FALSE(w.Timer1->isEnabled());
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());

    rig.transport.replug(path);
    rig.run(1000);
    EXPECT_TRUE(identified(w));
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_EQ(box.stats.readRequests, 2); // a new automatic read
}

TEST(Discovery, PulledOutDuringTheReadAndPluggedInAgain)
{
    WindowRig rig;
    SimBox box;
    box.faults.command = bcReadSettings;
    box.faults.unplug = {5, 1};
    box.faults.replugAfterMs = 500;
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    ASSERT_TRUE(
        rig.time.pump.pumpUntil([&] { return w.ui->DevListBox->count() == 0; }, rig.time.now() + 2000));
    // The running read stopped; the link is reset, nothing waits on the box.
    rig.run(0);
    EXPECT_FALSE(w.FSession->FConnected);
    EXPECT_FALSE(w.FSession->FBusy);
    EXPECT_EQ(w.FProgressForm, nullptr);
    EXPECT_TRUE(w.isEnabled());
    rig.run(1500);
    EXPECT_TRUE(identified(w));
    EXPECT_TRUE(w.FSession->FSettingsRead);
    EXPECT_EQ(w.FSession->FAutoReadCount, 0);
    EXPECT_EQ(box.stats.infoRequests, 2);
}

// The box drops out during a profile switch and is back within 60 ms: the identification and
// the rebuilt pages wait until the read has ended, so the switch never works on deleted
// controls and the window is usable afterwards.
TEST(Discovery, PulledOutDuringAProfileReadAndBackAtOnce)
{
    WindowRig rig;
    SimBox box;
    box.applyPreset(QStringLiteral("v4"));
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    ASSERT_TRUE(rig.time.pump.pumpUntil([&] { return w.FSession->FSettingsRead && !w.FSession->FBusy; },
                                        rig.time.now() + 5000));
    auto *mode = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    ASSERT_NE(mode, nullptr);
    ASSERT_GT(mode->count(), 1);
    box.faults.command = bcReadSettings;
    box.faults.unplug = {5, 1};
    box.faults.replugAfterMs = 60;
    const int before = box.stats.infoRequests;

    mode->setCurrentIndex(1);                  // the user picks another profile
    EXPECT_EQ(box.stats.infoRequests, before); // nothing identified inside the read
    EXPECT_TRUE(w.isEnabled());
    ASSERT_TRUE(rig.time.pump.pumpUntil(
        [&] { return box.stats.infoRequests > before && w.FSession->FSettingsRead && !w.FSession->FBusy; },
        rig.time.now() + 5000));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_NE(w.findChild<QComboBox *>(QStringLiteral("cbMode")), nullptr);
}

TEST(PollTimer, KeepAliveEvery150msAfterThePassEnds)
{
    WindowRig rig;
    SimBox box;
    rig.transport.latencyMs = 1;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(2000);
    ASSERT_TRUE(identified(w));
    const int before = rig.handshakeTimes().size();
    rig.run(1520);
    const QList<quint64> times = rig.handshakeTimes().mid(before);
    ASSERT_EQ(times.size(), 10);
    // Each pass: the handshake out (1 ms), the ready reply back (1 ms), then 150 ms.
    for (int k = 1; k < times.size(); ++k)
        EXPECT_EQ(times[k] - times[k - 1], 152u);
    EXPECT_EQ(box.stats.infoRequests, 1);
}

TEST(PollTimer, LostKeepAliveAfterFiveHandshakes)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_TRUE(identified(w));
    box.faults.silent = true;
    const int before = rig.handshakeTimes().size();
    rig.run(1000);
    const QList<quint64> times = rig.handshakeTimes().mid(before);
    ASSERT_GE(times.size(), 6);
    const quint64 t0 = times[0];
    EXPECT_EQ(times[4] - t0, 600u); // five tries 150 ms apart
    EXPECT_EQ(times[5] - t0, 900u); // the failed pass ended at 750, the next tick 150 later
    EXPECT_FALSE(w.FSession->FConnected);
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    EXPECT_FALSE(w.ui->eController->isEnabled());
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    EXPECT_TRUE(w.isEnabled());

    box.faults.silent = false;
    rig.run(1000);
    EXPECT_TRUE(identified(w));
    EXPECT_EQ(box.stats.infoRequests, 2);
}

TEST(PollTimer, TicksNeverOverlapEvenWhenADeviceChangeRestartsTheTimer)
{
    WindowRig rig;
    SimBox box, other;
    rig.transport.latencyMs = 40; // long passes
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    int depth = 0, deepest = 0, ticks = 0;
    w.Timer1->setOnTimer([&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        w.Timer1Timer();
        --depth;
    });
    // Device changes land inside running passes: each resets the link and restarts the
    // timer from within the tick.
    int changesInsideTicks = 0;
    QObject::connect(w.HidCtl, &HidController::deviceChange, &w,
                     [&] { changesInsideTicks += w.Timer1->inTick(); });
    for (quint64 at : {30u, 500u, 1210u, 2000u})
        rig.time.pump.post(at, [&] { rig.transport.plug(&other); });
    rig.run(6000);
    EXPECT_GE(changesInsideTicks, 2);
    EXPECT_EQ(deepest, 1);
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(w.Timer1->isEnabled());
    EXPECT_FALSE(w.Timer1->inTick());
    EXPECT_TRUE(identified(w));
}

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

TEST(PollTimer, IdleInDemoModeAndWhileBusy)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    w.ui->Demo1->setChecked(true);
    rig.run(1000);
    EXPECT_TRUE(w.Timer1->isEnabled());
    EXPECT_TRUE(rig.transport.writeLog.isEmpty());
    w.ui->Demo1->setChecked(false);
    w.FSession->FBusy = true;
    rig.run(1000);
    EXPECT_TRUE(rig.transport.writeLog.isEmpty());
    w.FSession->FBusy = false;
    rig.run(1000);
    EXPECT_TRUE(identified(w));
}

TEST(PollTimer, ADeviceKindChangeForcesANewIdentification)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_TRUE(identified(w));
    w.FSession->FReidentify = true;
    rig.run(1000);
    EXPECT_FALSE(w.FSession->FReidentify);
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_TRUE(identified(w));
}

} // namespace
