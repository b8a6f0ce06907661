// The window's part of the update checks (src/app/updates): the menus, the handlers'
// forwards and what the checks ask of the window.
#include "app/updates/updatescontroller.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "ui_frminterface.h"

#include <QFileInfo>

// A package replaced lang.ini: its texts are taken up, and the exit saves the user's keys
// into the new file rather than the one read at start-up over it.
void TfrmInterface::ReloadLangIni()
{
    if (!FLangIni)
        return;
    QString error;
    if (!FLangIni->load(FLangIni->fileName(), &error))
        ShowInfo(
            FTexts.say(
                {"file_unreadable", "Cannot read %1:", {QFileInfo(FLangIni->fileName()).fileName()}, error}),
            smLog);
    try {
        ApplyLanguage();
    } catch (const std::exception &e) {
        ShowInfo(FTexts.say({"langini_apply_stopped",
                             "Applying the new lang.ini stopped:",
                             {},
                             QString::fromLocal8Bit(e.what())}),
                 smLog);
    }
}

void TfrmInterface::ConnectUpdateMenus()
{
    connect(ui->Update1, &QAction::triggered, this, [this] { FUpdates->Update1Click(false); });
    connect(ui->DBUpdate, &QAction::triggered, this, [this] { FUpdates->DBUpdateClick(false); });
}
