// The frame's side of the features: what the controllers ask of the window around them.
#include "app/window/frminterface.h"

#include "app/link/firmwarecontroller.h"
#include "app/pages/pagescontroller.h"
#include "ui_frminterface.h"

void TfrmInterface::controlFocused(QObject *control)
{
    FPages->itemEnterFocus(control);
}

QString TfrmInterface::controlsStyle() const
{
    return ui->ControlsScene->styleSheet();
}

void TfrmInterface::databaseInstalled(bool newLangIni)
{
    if (newLangIni)
        ReloadLangIni();
    ShowWindowTitle();
    FFirmware->SelectDatabase();
}
