// What the main window shows when its box cannot be opened, goes away, or stops answering.
#include "app/lamp.h"
#include "link/polltimer.h"
#include "support/pagecontrols.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"
#include "windowrig.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace
{

bool identified(const TfrmInterface &w)
{
    return w.session().connected() && !w.session().deviceType().isEmpty();
}

TEST(Discovery, ABoxThatCannotBeOpenedIsListedButNeverAnswers)
{
    WindowRig rig;
    SimBox box;
    rig.transport.plug(&box, {0x10C4, 0x82CD, QStringLiteral("USB Program Box"), false});
    TfrmInterface &w = rig.start();
    rig.run(3000);
    ASSERT_EQ(w.ui->DevListBox->count(), 1);
    ASSERT_NE(w.session().device(), nullptr);
    EXPECT_FALSE(w.session().device()->isReadWrite());
    EXPECT_FALSE(identified(w));
    EXPECT_EQ(box.stats.handshakes, 0);
    EXPECT_TRUE(page::LogText(w).contains("70-quendral-program-box.rules"));
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_FALSE(w.session().polling());
}

TEST(Discovery, ReplugResetsAndIdentifiesAfresh)
{
    WindowRig rig;
    SimBox box;
    const QString path = rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_TRUE(identified(w));
    ASSERT_TRUE(w.session().settingsRead());
    w.ShowInfo("note", smLog);

    rig.transport.unplug(path);
    rig.run(0);
    EXPECT_EQ(w.ui->DevListBox->count(), 0);
    EXPECT_EQ(w.session().device(), nullptr);
    EXPECT_TRUE(w.session().deviceType().isEmpty());
    EXPECT_TRUE(w.session().firmwareVersion().isEmpty());
    EXPECT_FALSE(w.session().connected());
    EXPECT_FALSE(w.session().settingsRead());
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    EXPECT_EQ(w.ui->Circle2->fill(), Lamp::Off);
    EXPECT_TRUE(page::LogText(w).contains("note"));        // what happened stays readable
    EXPECT_FALSE(w.findChild<PollTimer *>()->isEnabled()); // no polling without a box
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());

    rig.transport.replug(path);
    rig.run(1000);
    EXPECT_TRUE(identified(w));
    EXPECT_EQ(box.stats.infoRequests, 2);
    EXPECT_EQ(box.stats.readRequests, 2); // a new automatic read
}

// A box plugged in while the program starts, or reported by the system as several changes,
// is identified without a word of a fault: an identification that a further change cut short
// is no controller that failed to answer.
TEST(Discovery, ABoxPluggedInAsTheProgramStartsIsIdentifiedWithoutAFaultNote)
{
    for (bool secondChange : {false, true}) {
        SCOPED_TRACE(secondChange);
        WindowRig rig;
        SimBox box;
        TfrmInterface &w = rig.start();
        rig.transport.plug(&box);
        if (secondChange)
            rig.time.pump.post(150, [&] { emit rig.transport.devicesChanged(); });
        rig.run(1000);
        ASSERT_TRUE(identified(w));
        EXPECT_FALSE(page::LogText(w).contains("did not identify itself")) << page::LogText(w).toStdString();
    }
}

// A pulled-out box takes its controller's identity off the firmware page: nothing there may
// look like a controller that can still be updated.
TEST(Discovery, APulledOutBoxLeavesNoIdentityToUpdate)
{
    WindowRig rig;
    SimBox box;
    const QString path = rig.transport.plug(&box);
    TfrmInterface &w = rig.start();
    rig.run(1000);
    ASSERT_TRUE(identified(w));
    ASSERT_TRUE(w.firmware().form().cbFirmware->isEnabled());
    ASSERT_TRUE(w.firmware().form().eController->isEnabled());

    rig.transport.unplug(path);
    rig.run(1000);
    for (QWidget *control : {static_cast<QWidget *>(w.firmware().form().eController),
                             static_cast<QWidget *>(w.firmware().form().eHardware),
                             static_cast<QWidget *>(w.firmware().form().eFirmware),
                             static_cast<QWidget *>(w.firmware().form().cbFirmware),
                             static_cast<QWidget *>(w.firmware().form().btnUpgrade)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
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
    EXPECT_FALSE(w.session().connected());
    EXPECT_FALSE(w.session().isBusy());
    EXPECT_EQ(w.progress().form(), nullptr);
    EXPECT_TRUE(w.isEnabled());
    rig.run(1500);
    EXPECT_TRUE(identified(w));
    EXPECT_TRUE(w.session().settingsRead());
    EXPECT_EQ(w.session().autoReadCount(), 0);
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
    ASSERT_TRUE(rig.time.pump.pumpUntil([&] { return w.session().settingsRead() && !w.session().isBusy(); },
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
        [&] {
            return box.stats.infoRequests > before && w.session().settingsRead() && !w.session().isBusy();
        },
        rig.time.now() + 5000));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_NE(w.findChild<QComboBox *>(QStringLiteral("cbMode")), nullptr);
}

TEST(PollTimer, LostKeepAliveAfterFiveHandshakes)
{
    WindowRig rig;
    SimBox box;
    TfrmInterface &w = rig.startWith(box);
    ASSERT_TRUE(identified(w));
    box.faults.silent = true;
    const int before = rig.handshakeTimes().size();
    rig.run(1000);
    const QList<quint64> times = rig.handshakeTimes().mid(before);
    ASSERT_GE(times.size(), 6);
    const quint64 t0 = times[0];
    EXPECT_EQ(times[4] - t0, 600u); // five tries 150 ms apart
    EXPECT_EQ(times[5] - t0, 900u); // the failed pass ended at 750, the next tick 150 later
    EXPECT_FALSE(w.session().connected());
    EXPECT_EQ(w.ui->Circle1->fill(), Lamp::Off);
    EXPECT_FALSE(w.firmware().form().eController->isEnabled());
    EXPECT_FALSE(w.ui->btnUpdate->isEnabled());
    EXPECT_TRUE(w.isEnabled());

    box.faults.silent = false;
    rig.run(1000);
    EXPECT_TRUE(identified(w));
    EXPECT_EQ(box.stats.infoRequests, 2);
}

} // namespace
