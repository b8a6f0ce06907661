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
    RunSettingsCommand(DeviceSession::UserRequest::WriteSettings, false);
}

void TfrmInterface::btnDefaultClick()
{
    RunSettingsCommand(DeviceSession::UserRequest::RestoreDefaults, false);
}

void TfrmInterface::RunSettingsCommand(DeviceSession::UserRequest request, bool held)
{
    const bool write = request == DeviceSession::UserRequest::WriteSettings;
    // A click during a poll pass runs once the pass has ended.
    if (FSession->DeferUntilIdle(request, [this, request] { RunSettingsCommand(request, true); }))
        return;
    // A click held over a poll pass that lost the controller is answered as a failure.
    const bool allowed = FSession->DeviceButtonAllowed();
    if (!allowed && (!held || FSession->demoMode()))
        return;
    {
        // The dialog is shown under the operation: nothing runs on the box behind it.
        DeviceSession::Operation operation(*FSession);
        DeviceResult result;
        if (allowed)
            result = write ? FSession->UpdateSettings() : FSession->RestoreDefaults();
        // Edits a failed write did not bring to the controller stay on the pages, and wait for
        // its next read.
        if (!result.ok())
            keepOpenAfterFailure();
        ShowInfo(SettingsResultText(write, allowed, result), smDialog);
    }
    RefreshSharedControls();
}

QString TfrmInterface::SettingsResultText(bool write, bool ran, const DeviceResult &result) const
{
    const char *key = write ? "setting" : "default";
    const char *what = write ? "Send Settings to ESC" : "Restore ESC to default";
    const QString base = QLatin1String(key) + (result.ok() ? QLatin1String("_succ") : QLatin1String("_fail"));
    QString text = CommonText(base, QLatin1String(what) +
                                        (result.ok() ? QLatin1String("...ok!") : QLatin1String("...fail!")));
    if (!ran)
        text += QLatin1Char('\n') + FTexts.say(LostBeforeRunNote());
    else if (result.kind == DeviceResult::Kind::OtherController)
        text += QLatin1Char('\n') + FTexts.say(OtherControllerNote());
    return text;
}

void TfrmInterface::btnConnectClick()
{
    // Connecting reads the controller again over the pages: edits not written yet go only if
    // the user says so.
    if (!FSession->commEnabled() &&
        !FPages->MayReplaceUnsentEdits({"edits_connect",
                                        "Your changes on the pages have not been written to the controller. "
                                        "Connecting reads it again, and the pages then show what it holds. "
                                        "Connect and drop your changes?"}))
        return;
    FSession->SwitchCommunication();
}
