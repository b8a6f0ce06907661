// The firmware upgrade as a device operation of the session.
#include "link/blocktransfer.h"
#include "link/devicesession.h"
#include "link/firmwareimage.h"
#include "link/firmwaretarget.h"
#include "link/firmwaretransfer.h"
#include "platform/eventpump.h"

DeviceSession::FirmwareOutcome DeviceSession::RunFirmwareUpgrade(const QString &version,
                                                                 const QString &databasePath)
{
    FirmwareOutcome outcome{DeviceResult::failed("Error."), FirmwareStage::NothingSent, {}};
    if (!FDeviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty()) {
        outcome.result = DeviceResult::failed("USB Error");
        return outcome;
    }
    // The list the user chose from was made for the controller identified then.
    if (const DeviceResult confirmed = ConfirmController(); !confirmed.ok()) {
        FView.closeProgress();
        outcome.result = {confirmed.kind, QStringLiteral("ESC Error.")};
        log(QStringLiteral("firmware upgrade to %1: %2 (%3)")
                .arg(version, outcome.result.code, confirmed.code));
        return outcome;
    }

    const FirmwareImage image = PrepareFirmwareImage(
        FirmwareSource{databasePath, FDeviceType, FHardwareVersion, version, FDeviceBlock, FMaskValid});
    if (!image.versionName.isEmpty()) {
        const QString drive = QString::fromLatin1(kUpgradeDriveKey);
        FView.upgradeStatus(drive);
        FView.message(FirmwareStatusLine(FView.text(drive, QString::fromLatin1(kUpgradeDriveDefault)),
                                         image.versionName, FHardwareVersion),
                      smLog);
    }
    for (const UserText &note : image.notes)
        FView.message(FView.say(note), smLog);
    // Nothing reaches the controller unless both parts passed every check.
    if (!image.error.isEmpty()) {
        FView.closeProgress();
        log(QStringLiteral("firmware upgrade to %1: %2").arg(version, image.error));
        outcome.result = {image.damaged ? DeviceResult::Kind::DamagedEntry : DeviceResult::Kind::Failed,
                          image.error};
        return outcome;
    }

    FView.openProgress(int(image.part1.size() + image.part2.size()));
    const QString sent = SendFirmwareImage(
        FLink, image, [this](int value, int /*maximum*/) { FView.setProgress(value); }, &outcome.stage);
    if (sent.isEmpty()) {
        // The wait for the restarted controller can take seconds: a window without a bar says
        // what it waits for.
        FView.openProgress(0);
        FView.progressNote(
            FView.text(QStringLiteral("upgrade_wait"),
                       QStringLiteral("Waiting for the controller to start its new firmware...")));
        outcome.result = ConfirmFirmware(version, &outcome.reported);
    } else {
        outcome.result = DeviceResult::failed(sent);
    }
    FView.closeProgress();
    log(QStringLiteral("firmware upgrade to %1: %2")
            .arg(version, outcome.result.ok() ? QStringLiteral("done") : outcome.result.code));
    return outcome;
}

DeviceResult DeviceSession::ConfirmFirmware(const QString &version, ControllerIdentity *reported)
{
    // The controller restarts with its new firmware: the upgrade is done only once it reports
    // that version. Whatever it reports, the next poll identifies it anew and reads it again.
    EventPump &pump = FLink.pump();
    const quint64 start = pump.tickCount();
    bool back = false;
    while (!back && busy() && pump.tickCount() - start < quint64(FirmwareTransfer::kComebackMs)) {
        FLink.WaitMilliseconds(FirmwareTransfer::kComebackPassMs);
        back = FLink.SendCommand(bcHandshake) && FLink.CheckReply(bcReady) == rrExpected;
    }
    std::array<uint8_t, kDeviceInfoCapacity> reply{};
    const bool answered =
        back && BlockTransfer(FLink).receive(bcGetInformation, reply.data(), int(reply.size()), false);
    FConnected = false;
    FAutoReadCount = 0;
    if (!answered)
        return {DeviceResult::Kind::Unconfirmed, QString::fromLatin1(kUpgradeUnconfirmed)};
    const DeviceInfoReply info = ParseDeviceInfoReply(reply.data(), reply.size());
    *reported = {info.deviceType, info.hardware, info.firmware};
    // Another controller behind the box tells nothing of the one that was upgraded.
    if (!reported->sameUnitAs(Identity()))
        return {DeviceResult::Kind::Unconfirmed, QString::fromLatin1(kUpgradeOtherAnswers)};
    if (info.firmware != version)
        return {DeviceResult::Kind::NotTaken, QString::fromLatin1(kUpgradeNotTaken)};
    return DeviceResult::done();
}

void DeviceSession::BeginUpgrade(const QString &entry)
{
    FPendingUpgrade = entry;
}

void DeviceSession::ForgetPendingUpgrade()
{
    FPendingUpgrade.clear();
}

bool DeviceSession::AwaitProgramBox(const std::function<bool()> &cancelled)
{
    // Not an operation: the poll may identify the box meanwhile. The view stays closed to the
    // user until the wait is over.
    FView.setBusy(true);
    const bool back = ::AwaitProgramBox(FLink, FirmwareTransfer::kComebackMs, cancelled);
    FView.setBusy(false);
    if (!back)
        FPendingUpgrade.clear();
    return back;
}
