// The write and restore buttons and the connect switch.
#include "app/window/frminterface.h"

#include "ui_frminterface.h"

#include <QPushButton>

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
    RunSettingsCommand(&TfrmInterface::btnUpdateClick, ui->btnUpdate, &DeviceSession::UpdateSettings,
                       "setting", "Send Settings to ESC");
}

void TfrmInterface::btnDefaultClick()
{
    RunSettingsCommand(&TfrmInterface::btnDefaultClick, ui->btnDefault, &DeviceSession::RestoreDefaults,
                       "default", "Restore ESC to default");
}

void TfrmInterface::RunSettingsCommand(void (TfrmInterface::*handler)(), QPushButton *button,
                                       QString (DeviceSession::*command)(), const char *key, const char *what)
{
    // A click during a poll pass runs once the pass has ended.
    if (FSession->DeferUntilIdle([this, handler] { (this->*handler)(); }))
        return;
    if (!DeviceButtonAllowed())
        return;
    {
        DeviceSession::Operation operation(*FSession);
        const bool done = ((*FSession).*command)().isEmpty();
        const QString base = QLatin1String(key) + (done ? QLatin1String("_succ") : QLatin1String("_fail"));
        ShowInfo(CommonText(base, QLatin1String(what) +
                                      (done ? QLatin1String("...ok!") : QLatin1String("...fail!"))),
                 smDialog);
    }
    if (FSession->deviceLampOn())
        button->setEnabled(true);
}

void TfrmInterface::btnConnectClick()
{
    FSession->SwitchCommunication();
}
