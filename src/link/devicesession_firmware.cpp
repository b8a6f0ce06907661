// The firmware upgrade as a device operation of the session.
#include "link/blocktransfer.h"
#include "link/devicesession.h"
#include "link/firmwareimage.h"
#include "link/firmwaretarget.h"
#include "link/firmwaretransfer.h"
#include "platform/eventpump.h"

QString DeviceSession::RunFirmwareUpgrade(const QString &version, const QString &databasePath,
                                          FirmwareOutcome *outcome)
{
    FirmwareStage reached = FirmwareStage::NothingSent;
    QString reported;
    const auto report = [&](const QString &result) {
        if (outcome)
            *outcome = {reached, reported};
        return result;
    };
    if (!FDeviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return report(QStringLiteral("USB Error"));
    // The list the user chose from was made for the controller identified then.
    if (!GetInformation(false).isEmpty()) {
        FView.closeProgress();
        log(QStringLiteral("firmware upgrade to %1: the controller is no longer the one identified")
                .arg(version));
        return report(QStringLiteral("ESC Error."));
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
        return report(image.error);
    }

    FView.openProgress(int(image.part1.size() + image.part2.size()));
    QString result = SendFirmwareImage(
        FLink, image, [this](int value, int /*maximum*/) { FView.setProgress(value); }, &reached);
    FView.closeProgress();
    if (result.isEmpty())
        result = ConfirmFirmware(version, &reported);
    log(QStringLiteral("firmware upgrade to %1: %2")
            .arg(version, result.isEmpty() ? QStringLiteral("done") : result));
    return report(result);
}

QString DeviceSession::ConfirmFirmware(const QString &version, QString *reported)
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
        return QString::fromLatin1(kUpgradeUnconfirmed);
    *reported = ParseDeviceInfoReply(reply.data(), reply.size()).firmware;
    return *reported == version ? QString() : QString::fromLatin1(kUpgradeNotTaken);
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
