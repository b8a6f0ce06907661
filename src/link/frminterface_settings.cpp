// Writing and restoring the controller's settings, and the connect switch.
#include "app/frminterface.h"

#include "app/lamp.h"
#include "link/boxpackets.h"
#include "link/settingslayout.h"
#include "ui_frminterface.h"

namespace
{

// A lit Circle1 is what UpdateSettings and btnDefaultClick take as the sign that a controller has
// been identified.
bool lampIsOn(const TfrmInterface &w)
{
    return w.ui->Circle1->fill() == QLatin1String(Lamp::On);
}

// A device operation of a button: FBusy set and the window disabled for its length, both
// undone on every way out.
class ButtonOperation
{
public:
    // The constructor sets FBusy, which UpdateSettings and GetSettings need in order to run their
    // retry loops.
    ButtonOperation(TfrmInterface &w, QWidget *button) : m_w(w), m_button(button)
    {
        m_w.FBusy = true;
        m_w.setEnabled(false);
    }
    // The button is enabled again only while the lamp is lit. After the connection is lost it
    // keeps the state it had.
    ~ButtonOperation()
    {
        m_w.FBusy = false;
        if (lampIsOn(m_w))
            m_button->setEnabled(true);
        m_w.setEnabled(true);
    }
    // Copying is deleted so that the flags are undone exactly once.
    ButtonOperation(const ButtonOperation &) = delete;
    ButtonOperation &operator=(const ButtonOperation &) = delete;

private:
    TfrmInterface &m_w;
    QWidget *m_button;
};

} // namespace

void TfrmInterface::ConnectSettingsButtons()
{
    connect(ui->btnUpdate, &QPushButton::clicked, this, &TfrmInterface::btnUpdateClick);
    connect(ui->btnDefault, &QPushButton::clicked, this, &TfrmInterface::btnDefaultClick);
    connect(ui->btnConnect, &QPushButton::clicked, this, &TfrmInterface::btnConnectClick);
}

// Allowed only outside demo mode, while no other device operation runs, and with a controller
// marked connected.
bool TfrmInterface::DeviceButtonAllowed() const
{
    return !ui->Demo1->isChecked() && !FBusy && FConnected;
}

QString TfrmInterface::UpdateSettings()
{
    if (!lampIsOn(*this) || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return QStringLiteral("USB Error");
    QString result = QStringLiteral("Error.");
    // ControlsToSettings runs before the range check. Only the layout's block of the image, from
    // start for length bytes, is sent.
    ControlsToSettings();
    const int start = FLayout.blockStart;
    const int length = FLayout.blockLength;
    // The block must lie inside the image. For example, with a 128-byte image, start 16 and length
    // 100 end at 116 and pass, while length 120 would end at 136 and fail.
    if (start < 0 || length < 0 || start + length > int(FSettingsImage.size()))
        return QStringLiteral("Update Settings Fail.");
    // The loop needs FBusy, which ButtonOperation sets, and it stops as soon as FConnected drops.
    for (int tries = 0; tries < 5 && FConnected && FBusy; ++tries) {
        if (!SendCommand(bcHandshake)) {
            result = QStringLiteral("Connect Fail");
            break;
        }
        if (WaitReply(bcReady) != rrExpected) {
            result = QStringLiteral("Return Fail");
            WaitMilliseconds(50);
            continue;
        }
        // The progress is sized to the number of block bytes sent.
        OpenProgress(length);
        result = SendData(bcWriteSettings, FSettingsImage.data() + start, length, 500)
                     ? QString()
                     : QStringLiteral("Update Settings Fail.");
        CloseProgress();
        break;
    }
    return result;
}

void TfrmInterface::btnUpdateClick()
{
    if (!DeviceButtonAllowed())
        return;
    ButtonOperation operation(*this, ui->btnUpdate);
    const QString result = UpdateSettings();
    if (result.isEmpty())
        ShowInfo(CommonText(QStringLiteral("setting_succ"), QStringLiteral("Send Settings to ESC...ok!")),
                 smDialog);
    else
        ShowInfo(CommonText(QStringLiteral("setting_fail"), QStringLiteral("Send Settings to ESC...fail!")),
                 smDialog);
}

// A restore is followed by reading the whole image back, so the controls show the controller's
// defaults rather than the values sent before.
void TfrmInterface::btnDefaultClick()
{
    if (!DeviceButtonAllowed())
        return;
    ButtonOperation operation(*this, ui->btnDefault);
    QString result;
    // Outer tries wait for the box, inner ones for its acknowledgement of command 10.
    const auto restore = [&] {
        for (int outer = 0; outer < 5 && FConnected; ++outer) {
            // The lamp is checked on every outer try, because an earlier pass can have turned it
            // off.
            if (!lampIsOn(*this)) {
                result = QStringLiteral("USB Error");
                return;
            }
            if (!SendCommand(bcHandshake)) {
                result = QStringLiteral("Connect Fail.");
                return;
            }
            if (WaitReply(bcReady) != rrExpected) {
                result = QStringLiteral("Return Fail.");
                continue;
            }
            for (int inner = 0; inner < 5 && FConnected; ++inner) {
                if (!SendCommand(bcRestoreDefaults)) {
                    result = QStringLiteral("SendCommand Fail.");
                    return;
                }
                if (WaitReply(bcAck) != rrExpected) {
                    result = QStringLiteral("Return Fail.");
                    continue;
                }
                // GetSettings runs with FBusy still set by ButtonOperation. A failed read disables
                // the item controls instead of showing a partly read image.
                OpenProgress(ProfileReadProgressMax(FHardwareVersion));
                result = GetSettings();
                if (result.isEmpty())
                    SettingsToControls();
                else
                    EnableItemControls(false);
                CloseProgress();
                return;
            }
            // Five missing acknowledgements mark the box as disconnected, so the next answering
            // poll identifies it again.
            FConnected = false;
            return;
        }
        // So do five handshakes without a ready reply.
        FConnected = false;
    };
    restore();
    if (result.isEmpty())
        ShowInfo(CommonText(QStringLiteral("default_succ"), QStringLiteral("Restore ESC to default...ok!")),
                 smDialog);
    else
        ShowInfo(CommonText(QStringLiteral("default_fail"), QStringLiteral("Restore ESC to default...fail!")),
                 smDialog);
}

void TfrmInterface::btnConnectClick()
{
    FCommEnabled = !FCommEnabled;
    // Resetting the counter lets PollDevice send one disconnect command after each switch-off.
    FDisconnectSent = 0;
    if (!FCommEnabled) {
        ui->btnConnect->setText(CommonText(QStringLiteral("Connect"), QStringLiteral("Connect")));
        ui->btnUpdate->setEnabled(false);
        ui->btnDefault->setEnabled(false);
        ui->Circle1->setFill(QString::fromLatin1(Lamp::Off));
    } else {
        // The next poll identifies the controller anew.
        FBusy = false;
        // Clearing FConnected makes the next answering poll identify the controller again;
        // clearing FBusy and FPolling drops whatever state an interrupted pass left behind.
        FConnected = false;
        FPolling = false;
        ui->btnUpdate->setEnabled(true);
        ui->btnDefault->setEnabled(true);
        ui->btnConnect->setText(CommonText(QStringLiteral("DisConnect"), QStringLiteral("Disconnect")));
    }
}
