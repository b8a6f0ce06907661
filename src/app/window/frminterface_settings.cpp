// The write and restore buttons and the connect switch.
#include "app/window/frminterface.h"

#include "app/pages/pagescontroller.h"
#include "ui_frminterface.h"

#include <QPushButton>

void TfrmInterface::ConnectSettingsButtons()
{
    connect(ui->btnUpdate, &QPushButton::clicked, this, &TfrmInterface::btnUpdateClick);
    connect(ui->btnDefault, &QPushButton::clicked, this, &TfrmInterface::btnDefaultClick);
    connect(ui->btnConnect, &QPushButton::clicked, this, &TfrmInterface::btnConnectClick);
}

void TfrmInterface::btnUpdateClick()
{
    RunSettingsCommand(DeviceSession::UserRequest::WriteSettings, &TfrmInterface::btnUpdateClick,
                       &DeviceSession::UpdateSettings, "setting", "Send Settings to ESC");
}

void TfrmInterface::btnDefaultClick()
{
    RunSettingsCommand(DeviceSession::UserRequest::RestoreDefaults, &TfrmInterface::btnDefaultClick,
                       &DeviceSession::RestoreDefaults, "default", "Restore ESC to default");
}

void TfrmInterface::RunSettingsCommand(DeviceSession::UserRequest request, void (TfrmInterface::*handler)(),
                                       QString (DeviceSession::*command)(), const char *key, const char *what)
{
    // A click during a poll pass runs once the pass has ended.
    if (FSession->DeferUntilIdle(request, [this, handler] { (this->*handler)(); }))
        return;
    if (!FSession->DeviceButtonAllowed())
        return;
    {
        DeviceSession::Operation operation(*FSession);
        const QString result = ((*FSession).*command)();
        const bool done = result.isEmpty();
        // The edits a failed write did not bring to the controller come back over the read
        // that follows, if that finds the controller as it was.
        if (!done && request == DeviceSession::UserRequest::WriteSettings)
            FPages->KeepEditsForReread();
        const QString base = QLatin1String(key) + (done ? QLatin1String("_succ") : QLatin1String("_fail"));
        QString text = CommonText(base, QLatin1String(what) +
                                            (done ? QLatin1String("...ok!") : QLatin1String("...fail!")));
        if (result == QLatin1String(DeviceSession::kOtherController))
            text +=
                QLatin1Char('\n') +
                CommonText(QStringLiteral("other_controller"),
                           QStringLiteral("Another controller answers than the one whose settings are "
                                          "shown: nothing was sent to it. It is identified and read now."));
        if (!done)
            KeepOpenAfterFailure();
        ShowInfo(text, smDialog);
    }
    RefreshSharedControls();
}

void TfrmInterface::btnConnectClick()
{
    FSession->SwitchCommunication();
}
