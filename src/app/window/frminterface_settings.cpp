// The write and restore buttons and the connect switch.
#include "app/window/frminterface.h"

#include "ui_frminterface.h"

void TfrmInterface::ConnectSettingsButtons()
{
    connect(ui->btnUpdate, &QPushButton::clicked, this, &TfrmInterface::btnUpdateClick);
    connect(ui->btnDefault, &QPushButton::clicked, this, &TfrmInterface::btnDefaultClick);
    connect(ui->btnConnect, &QPushButton::clicked, this, &TfrmInterface::btnConnectClick);
    connect(ui->btnUpgrade, &QPushButton::clicked, this, &TfrmInterface::btnUpgradeClick);
}

bool TfrmInterface::DeviceButtonAllowed() const
{
    return FSession->DeviceButtonAllowed();
}

void TfrmInterface::btnUpdateClick()
{
    if (FSession->DeferUntilIdle([this] { btnUpdateClick(); }))
        return;
    if (!DeviceButtonAllowed())
        return;
    {
        DeviceSession::Operation operation(*FSession);
        if (FSession->UpdateSettings().isEmpty())
            ShowInfo(CommonText(QStringLiteral("setting_succ"), QStringLiteral("Send Settings to ESC...ok!")),
                     smDialog);
        else
            ShowInfo(
                CommonText(QStringLiteral("setting_fail"), QStringLiteral("Send Settings to ESC...fail!")),
                smDialog);
    }
    if (FSession->deviceLampOn())
        ui->btnUpdate->setEnabled(true);
}

void TfrmInterface::btnDefaultClick()
{
    if (FSession->DeferUntilIdle([this] { btnDefaultClick(); }))
        return;
    if (!DeviceButtonAllowed())
        return;
    {
        DeviceSession::Operation operation(*FSession);
        if (FSession->RestoreDefaults().isEmpty())
            ShowInfo(
                CommonText(QStringLiteral("default_succ"), QStringLiteral("Restore ESC to default...ok!")),
                smDialog);
        else
            ShowInfo(
                CommonText(QStringLiteral("default_fail"), QStringLiteral("Restore ESC to default...fail!")),
                smDialog);
    }
    if (FSession->deviceLampOn())
        ui->btnDefault->setEnabled(true);
}

void TfrmInterface::btnConnectClick()
{
    FSession->SwitchCommunication();
}
