// The poll pass: keep-alive, identification of the attached controller, the automatic
// settings read; and the settings read itself.
#include "app/frminterface.h"

#include "app/frmprogress.h"
#include "app/lamp.h"
#include "link/deviceidentity.h"
#include "link/windowlinkcontext.h"
#include "platform/eventpump.h"
#include "platform/hidtransport.h"
#include "ui_frminterface.h"
#include "ui_frmprogress.h"

#include <QApplication>
#include <QPushButton>
#include <cstdio>

namespace
{

// Built once and shared; GetSettings compares the status lamp against it, and the identification
// path sets the lamp with it before reading, so both see the same text.
const QString &lampOn()
{
    static const QString on = QString::fromLatin1(Lamp::On);
    return on;
}

// One line on standard error per identification and automatic read, so a run against a
// simulator can be followed from outside.
void linkLog(const QString &text)
{
    std::fprintf(stderr, "quendral: %s\n", qPrintable(text));
}

} // namespace

// Reads the controller's identity block. On success it stores the device type, hardware and
// firmware, the block fields and FLayout. A failed read returns at once and leaves every stored
// field as it was.
QString TfrmInterface::GetInformation(bool keep)
{
    setCursor(Qt::WaitCursor);
    QString result = QStringLiteral("Error.");
    std::array<uint8_t, kDeviceInfoCapacity> reply{};
    if (!ReceiveData(bcGetInformation, reply.data(), int(reply.size()), false)) {
        unsetCursor();
        return QStringLiteral("Get Information Fail.");
    }
    const DeviceInfoReply info = ParseDeviceInfoReply(reply.data(), reply.size());
    FMaskValid = false;
    const DeviceBlockRule rule = DeviceBlockRuleOf(info.deviceType, info.hardware);
    // A source of 1 takes block1 and 2 takes block2; any other value keeps the previous
    // FDeviceBlock.
    if (rule.takeAddon)
        FAddonBlock = info.block1;
    if (rule.deviceBlockSource == 1)
        FDeviceBlock = info.block1;
    else if (rule.deviceBlockSource == 2)
        FDeviceBlock = info.block2;
    FMaskValid = rule.maskValid;

    // An empty result means success. With keep false, a changed type, hardware or firmware returns
    // "Error." and drops FConnected. The new identity is stored either way, so the next comparison
    // is made against it.
    if (keep || (info.deviceType == FDeviceType && info.hardware == FHardwareVersion &&
                 info.firmware == FFirmwareVersion))
        result.clear();
    else
        FConnected = false;
    FDeviceType = info.deviceType;
    FHardwareVersion = info.hardware;
    FFirmwareVersion = info.firmware;
    // UpdateSettings takes blockStart and blockLength from this layout, so the layout has to match
    // the identity just stored.
    FLayout = LayoutOfFamily(SettingsFamilyOf(FDeviceType, FHardwareVersion));
    unsetCursor();
    return result;
}

QString TfrmInterface::GetSettings()
{
    if (ui->Circle1->fill() != lampOn() || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return QStringLiteral("USB Error");
    WindowLinkContext *ctx = LinkContextOf();
    ctx->ColorKeyAnimation1->start();
    QString result = QStringLiteral("Error.");
    // The loop only runs while FBusy is set, so a caller that has not set it gets "Error." and
    // nothing is sent. A failed handshake send ends at once. A missing ready reply waits 50 ms and
    // retries, up to five times. A ready box gets exactly one read attempt.
    for (int tries = 0; tries < 5 && FBusy; ++tries) {
        if (!SendCommand(bcHandshake)) {
            result = QStringLiteral("Connect Fail.");
            break;
        }
        if (WaitReply(bcReady) != rrExpected) {
            result = QStringLiteral("Return Fail.");
            WaitMilliseconds(50);
            continue;
        }
        // The whole image is requested, so the reply has to fill FSettingsImage.size() bytes.
        result = ReceiveData(bcReadSettings, FSettingsImage.data(), int(FSettingsImage.size()), false)
                     ? QString()
                     : QStringLiteral("Get Settings Fail.");
        break;
    }
    ctx->ColorKeyAnimation1->stop();
    return result;
}

void TfrmInterface::PollDevice()
{
    FPolling = true;
    // Circle2 goes dark at the start of every pass.
    ui->Circle2->setFill(QString::fromLatin1(Lamp::Off));
    EventPump &pump = EventPump::instance();
    bool succeeded = false;

    // Keep-alive, or the one disconnect command while communication is off.
    bool answering = false;
    if (FCommEnabled) {
        quint64 began = 0;
        // Up to five handshakes. Each retry starts 150 ms after the previous try began, and events
        // are pumped meanwhile; with a predicate that never holds, the wait runs to that time. For
        // example, a try begun at tick 1000 is followed by one at 1150.
        for (int tries = 0; tries < 5; ++tries) {
            if (tries > 0)
                pump.pumpUntil([] { return false; }, began + 150);
            began = pump.tickCount();
            // A send failure ends the keep-alive with answering still false.
            if (!SendCommand(bcHandshake))
                break;
            if (CheckReply(bcReady) == rrExpected) {
                answering = true;
                break;
            }
        }
        if (!answering)
            FConnected = false;
    } else if (FDisconnectSent == 0 && SendCommand(bcDisconnect)) {
        ++FDisconnectSent;
    }

    // Identification runs only on an answer from a box not yet marked connected. That means the
    // first answer after a loss, or after the connect switch cleared FConnected.
    if (answering && !FConnected) {
        FBusy = true;
        setEnabled(false);
        // With keep true the result is empty whenever the identity read succeeds.
        const QString error = GetInformation(true);
        if (error.isEmpty()) {
            linkLog(QStringLiteral("controller identified: %1 / %2 / %3")
                        .arg(FDeviceType, FHardwareVersion, FFirmwareVersion));
            if (!IsSupportedDevice(FDeviceType, FHardwareVersion, FFirmwareVersion)) {
                // Nothing of an earlier controller may stay writable to this one. The state
                // is set before the dialog, whose event loop may see the box go.
                FConnected = true;
                FSettingsRead = false;
                FAutoRead = false;
                DarkenDeviceControls();
                linkLog(QStringLiteral("controller not supported"));
                ShowInfo(
                    CommonText(QStringLiteral("parameter_error"), QStringLiteral("Read ESC Settings Error!")),
                    smDialog);
            } else {
                succeeded = true;
                StartModelLoad();
                // The image is zeroed below: it counts as read only once a read fills it.
                FSettingsRead = false;
                SelectDatabase();
                ShowDeviceInfo();
                FConnected = true;
                for (QAction *item : ui->Version1->actions())
                    item->setEnabled(false);
                // GetSettings refuses to read unless this lamp is on, so it must be lit before the
                // automatic read.
                ui->Circle1->setFill(lampOn());
                FSettingsImage.fill(0);
                FAutoRead = true;
                if (ui->ESCSpeedController1->isChecked()) {
                    ++FAutoReadCount;
                    // Passes 1 and 2 read. A failure clears FConnected, so the next answering poll
                    // identifies the box again and counts the next pass. Pass 3 only reports the
                    // error. From pass 4 on, neither branch runs; only a successful read sets the
                    // count back to 0.
                    if (FAutoReadCount <= 2) {
                        OpenProgress(240);
                        // The same maximum sizes the progress bar and sets how many image bytes
                        // the CRC below covers.
                        const int maximum = AutoReadProgressMax(FDeviceType, FHardwareVersion);
                        FProgressForm->ui->ProgressBar1->setMaximum(maximum);
                        FProgressForm->ui->ProgressBar1->setValue(0);
                        FProgressForm->show();
                        const QString read = GetSettings();
                        if (!read.isEmpty()) {
                            linkLog(QStringLiteral("automatic settings read failed (%1, pass %2)")
                                        .arg(read)
                                        .arg(FAutoReadCount));
                            // Clearing FConnected and succeeded makes the reset block at the end
                            // run within this same pass.
                            FConnected = false;
                            FSettingsRead = false;
                            EnableItemControls(false);
                            ui->Circle1->setFill(lampOn());
                            CloseProgress();
                            succeeded = false;
                        } else {
                            FAutoReadCount = 0;
                            FSettingsRead = true;
                            linkLog(QStringLiteral("settings read: %1 bytes, crc %2")
                                        .arg(maximum)
                                        .arg(CalcCrc16(FSettingsImage.data(), size_t(maximum)), 4, 16,
                                             QLatin1Char('0')));
                            // The write buttons need the model's page count: take the model
                            // over before the firmware page lights them.
                            WaitModelLoaded();
                            ShowDeviceInfo();
                            BuildParameterPages();
                            ui->Circle1->setFill(lampOn());
                            CloseProgress();
                        }
                    } else if (FAutoReadCount == 3) {
                        // Pages without device values: the zeroed image is not the
                        // controller's.
                        FSettingsRead = false;
                        ShowInfo(CommonText(QStringLiteral("parameter_error"),
                                            QStringLiteral("Read ESC Settings Error!")),
                                 smDialog);
                        // The pages are built only if the model has loaded.
                        if (WaitModelLoaded())
                            BuildParameterPages();
                    }
                }
            }
        }
        // The window is re-enabled and FAutoRead cleared whatever the outcome of identification.
        setEnabled(true);
        FAutoRead = false;
    }

    // This runs on a lost box, an identity read that failed and an automatic read that failed. It
    // also runs with communication off while FConnected is already false.
    if (!succeeded && !FConnected) {
        // Reset the device display.
        ui->Circle1->setFill(QString::fromLatin1(Lamp::Off));
        FStatusKey.clear();
        ui->eMessage->clear();
        // The note is shown only when a HID device object exists but is not open for reading and
        // writing.
        if (FHidDevice && !FHidDevice->isReadWrite())
            ShowInfo(UnopenedBoxNote(), smLog);
        for (QWidget *control :
             {static_cast<QWidget *>(ui->eController), static_cast<QWidget *>(ui->eHardware),
              static_cast<QWidget *>(ui->eFirmware), static_cast<QWidget *>(ui->cbFirmware),
              static_cast<QWidget *>(ui->btnUpdate), static_cast<QWidget *>(ui->btnDefault),
              static_cast<QWidget *>(ui->btnUpgrade)})
            control->setEnabled(false);
        // Goes back to the first list entry only if another entry is selected, so an unchanged
        // selection fires no click.
        if (ui->ListBox1->selectedIndex() != 0) {
            ui->ListBox1->setSelectedIndex(0);
            ListBoxItemClick(NavigationItem(1));
        }
        EnableItemControls(false);
        // The install button of a visible update form is re-enabled here.
        if (FUpdateForm && FUpdateForm->isVisible())
            if (auto *install = FUpdateForm->findChild<QPushButton *>(QStringLiteral("btnInstall")))
                install->setEnabled(true);
    }
    // Every pass ends with FBusy and FPolling cleared, including a pass that set FBusy for
    // identification.
    FBusy = false;
    FPolling = false;
}
