// The firmware upgrade as a device operation of the session.
#include "link/devicesession.h"
#include "link/firmwareimage.h"
#include "link/firmwaretarget.h"
#include "link/firmwaretransfer.h"

QString DeviceSession::RunFirmwareUpgrade(const QString &version, const QString &databasePath)
{
    if (!m_deviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return QStringLiteral("USB Error");
    // The list the user chose from was made for the controller identified then.
    if (!GetInformation(false).isEmpty()) {
        m_view.closeProgress();
        log(QStringLiteral("firmware upgrade to %1: the controller is no longer the one identified")
                .arg(version));
        return QStringLiteral("ESC Error.");
    }

    const FirmwareImage image = PrepareFirmwareImage(
        FirmwareSource{databasePath, FDeviceType, FHardwareVersion, version, FDeviceBlock, FMaskValid});
    if (!image.versionName.isEmpty()) {
        const QString drive = QString::fromLatin1(kUpgradeDriveKey);
        m_view.upgradeStatus(drive);
        m_view.message(FirmwareStatusLine(m_view.text(drive, QString::fromLatin1(kUpgradeDriveDefault)),
                                          image.versionName, FHardwareVersion),
                       smLog);
    }
    for (const QString &note : image.notes)
        m_view.message(note, smLog);
    // Nothing reaches the controller unless both parts passed every check.
    if (!image.error.isEmpty()) {
        m_view.closeProgress();
        log(QStringLiteral("firmware upgrade to %1: %2").arg(version, image.error));
        return image.error;
    }

    m_view.openProgress(int(image.part1.size() + image.part2.size()));
    const QString result =
        SendFirmwareImage(m_link, image, [this](int value, int /*maximum*/) { m_view.setProgress(value); });
    m_view.closeProgress();
    log(QStringLiteral("firmware upgrade to %1: %2")
            .arg(version, result.isEmpty() ? QStringLiteral("done") : result));
    return result;
}
