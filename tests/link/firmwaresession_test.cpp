// The firmware upgrade as an operation of the device session, on simulated boxes and virtual
// time with the generated databases: the whole run, what the view is shown, and the next
// identification afterwards.
#include "link/firmwaretransfer.h"
#include "sessionrig.h"

#include <gtest/gtest.h>

namespace
{

const QString kBin = QStringLiteral(QUENDRAL_BIN_DIR);

struct SessionUpgradeRig : SessionRig {
    SimBox box;

    explicit SessionUpgradeRig(const char *preset)
    {
        box.applyPreset(QLatin1String(preset));
        if (box.identity.deviceType == QLatin1String("PROGRAMECARD"))
            s().SetDeviceKind(TDeviceKind::dkProgramCard);
        transport.plug(&box);
    }
    // Identified, lamp lit, nothing running.
    bool ready()
    {
        return runUntil(
            [this] { return s().connected() && s().deviceLampOn() && !s().isBusy() && !s().polling(); });
    }
    QString upgrade(const QString &version, const QString &database)
    {
        DeviceSession::Operation operation(s());
        return s().RunFirmwareUpgrade(version, kBin + QLatin1Char('/') + database).result.code;
    }
    int firmwareBlocks() const
    {
        int n = 0;
        for (const auto &w : transport.writeLog)
            if (w.report.size() > 2 &&
                (uint8_t(w.report[2]) == bcFirmwarePart1 || uint8_t(w.report[2]) == bcFirmwarePart2))
                ++n;
        return n;
    }
};

TEST(SessionUpgrade, RunsToTheEndAndTheNextPollFindsTheNewFirmware)
{
    const struct {
        const char *preset, *database, *target, *statusLine;
    } cases[] = {
        {"glider", "airplane_settings.db3", "G1.30", "Update firmware(Version QJ560-G1.30)..."},
        {"v4", "series_settings.db3", "VR4.20", "Update firmware(Version QJ520-VR4.20)..."},
        {"programcard", "series_settings.db3", "B1.02", "Update firmware(Version QJ630-B1.02)..."},
    };
    for (const auto &c : cases) {
        SessionUpgradeRig rig(c.preset);
        ASSERT_TRUE(rig.ready()) << c.preset;
        DeviceSession &s = rig.s();
        rig.view.log.clear();
        rig.view.bars.clear();
        rig.view.progressNotes.clear();

        EXPECT_EQ(rig.upgrade(c.target, c.database), QString()) << c.preset;
        EXPECT_EQ(rig.box.stats.upgrades, 1) << c.preset;
        EXPECT_EQ(rig.view.statusKey, "upgrade_drive") << c.preset;
        EXPECT_TRUE(rig.view.log.contains(c.statusLine)) << rig.view.log.join('|').toStdString();
        EXPECT_TRUE(rig.view.dialogs.isEmpty()) << c.preset;
        // The bar ran over both parts' bytes; then a window without a bar said what the wait
        // for the restarted controller is for, and it is gone.
        const int bytes = int(rig.box.stats.firmwarePart1.size() + rig.box.stats.firmwarePart2.size());
        ASSERT_EQ(rig.view.bars.size(), 2) << c.preset;
        EXPECT_EQ(rig.view.bars[0], std::make_pair(bytes, bytes)) << c.preset;
        EXPECT_EQ(rig.view.bars[1].first, 0) << c.preset;
        EXPECT_EQ(rig.view.progressNotes,
                  QStringList{"Waiting for the controller to start its new firmware..."})
            << c.preset;
        EXPECT_FALSE(rig.view.progressOpen) << c.preset;
        EXPECT_FALSE(s.isBusy());

        // The controller was left to the next poll, which identifies it anew.
        EXPECT_FALSE(s.connected()) << c.preset;
        ASSERT_TRUE(rig.ready()) << c.preset;
        EXPECT_EQ(s.firmwareVersion(), c.target) << c.preset;
    }
}

TEST(SessionUpgrade, FailuresLeaveTheControllerAndTheLinkUsable)
{
    const struct {
        const char *name;
        std::function<void(SessionUpgradeRig &)> setup;
        const char *version;
        const char *result;
        bool sends; // firmware blocks went out
    } cases[] = {
        {"lamp dark", [](SessionUpgradeRig &r) { r.s().SwitchCommunication(); }, "G1.30", "USB Error", false},
        {"another firmware answers", [](SessionUpgradeRig &r) { r.box.identity.firmware = "G1.10"; }, "G1.30",
         "ESC Error.", false},
        {"version not in the database", [](SessionUpgradeRig &) {}, "G9.99", "Program not found.", false},
        {"box pulled out during part 1",
         [](SessionUpgradeRig &r) {
             r.box.faults.command = bcFirmwarePart1;
             r.box.faults.unplug = {5, 1};
             r.box.faults.replugAfterMs = 1000;
         },
         "G1.30", "Communicate Error.", true},
        {"box pulled out during part 2",
         [](SessionUpgradeRig &r) {
             r.box.faults.command = bcFirmwarePart2;
             r.box.faults.unplug = {5, 1};
             r.box.faults.replugAfterMs = 1000;
         },
         "G1.30", "Program Error.", true},
    };
    for (const auto &c : cases) {
        SessionUpgradeRig rig("glider");
        ASSERT_TRUE(rig.ready()) << c.name;
        DeviceSession &s = rig.s();
        c.setup(rig);
        rig.transport.writeLog.clear();
        const quint64 t0 = rig.time.now();

        EXPECT_EQ(rig.upgrade(c.version, "airplane_settings.db3"), c.result) << c.name;
        EXPECT_EQ(rig.firmwareBlocks() > 0, c.sends) << c.name;
        EXPECT_LT(rig.time.now() - t0, 30000u) << c.name;
        EXPECT_FALSE(rig.view.progressOpen) << c.name;
        EXPECT_FALSE(s.isBusy()) << c.name;
        EXPECT_EQ(rig.box.stats.upgrades, 0) << c.name;

        // The link recovers: the connect switch off and on, and the controller is identified
        // again, as it was.
        if (s.commEnabled())
            s.SwitchCommunication();
        s.SwitchCommunication();
        ASSERT_TRUE(rig.ready()) << c.name;
        EXPECT_EQ(s.firmwareVersion(), rig.box.identity.firmware) << c.name;
        EXPECT_NE(rig.box.identity.firmware, QLatin1String(c.version)) << c.name;
    }
}

// Both parts were taken: the upgrade counts only when the controller that comes back is the one
// upgraded and reports the version it was given. Another controller behind the box tells
// nothing of it, and one that does not answer leaves the result open.
TEST(SessionUpgrade, OnlyTheUpgradedControllerReportingTheVersionIsSuccess)
{
    using Kind = DeviceResult::Kind;
    const struct {
        const char *name;
        std::function<void(SessionUpgradeRig &)> setup;
        Kind kind;
        const char *reportedType;
        const char *reportedFirmware;
    } cases[] = {
        {"controller starts the new firmware within the wait",
         [](SessionUpgradeRig &r) { r.box.bootMs = 4000; }, Kind::Done, "AIRPLANE", "G1.30"},
        {"controller keeps its firmware", [](SessionUpgradeRig &r) { r.box.newFirmware = "G1.20"; },
         Kind::NotTaken, "AIRPLANE", "G1.20"},
        {"controller runs another firmware", [](SessionUpgradeRig &r) { r.box.newFirmware = "G1.25"; },
         Kind::NotTaken, "AIRPLANE", "G1.25"},
        {"controller silent after the upgrade",
         [](SessionUpgradeRig &r) {
             r.box.log = [&r](const QString &) {
                 if (r.box.stats.upgrades > 0)
                     r.box.faults.silent = true;
             };
         },
         Kind::Unconfirmed, "", ""},
        {"another controller answers after the restart",
         [](SessionUpgradeRig &r) {
             r.box.bootMs = 4000;
             r.box.log = [&r](const QString &) {
                 if (r.box.stats.upgrades > 0 && r.box.identity.deviceType == QLatin1String("AIRPLANE"))
                     r.box.swapController(QStringLiteral("pid"));
             };
         },
         Kind::Unconfirmed, "AIRPLANE_PID", "P2.05"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionUpgradeRig rig("glider");
        ASSERT_TRUE(rig.ready());
        c.setup(rig);
        DeviceSession::FirmwareOutcome outcome;
        {
            DeviceSession::Operation operation(rig.s());
            outcome = rig.s().RunFirmwareUpgrade("G1.30", kBin + "/airplane_settings.db3");
        }
        EXPECT_EQ(outcome.result.kind, c.kind) << outcome.result.code.toStdString();
        EXPECT_EQ(outcome.stage, FirmwareStage::BothSent);
        EXPECT_EQ(outcome.reported.deviceType, c.reportedType);
        EXPECT_EQ(outcome.reported.firmware, c.reportedFirmware);
        EXPECT_EQ(rig.box.stats.upgrades, 1);
        // Left to the next poll, which shows what the controller really runs.
        EXPECT_FALSE(rig.s().connected());
    }
}

} // namespace
