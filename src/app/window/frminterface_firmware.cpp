// The firmware page on the window: its controller, made with what it needs of the window, and
// the handlers that forward to it.
#include "app/link/firmwarecontroller.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "app/updates/updatescontroller.h"
#include "app/window/frminterface.h"
#include "ui_frminterface.h"

// Every callback captures w by reference, so each one is valid only while the window lives.
std::unique_ptr<FirmwareController> TfrmInterface::CreateFirmware(TfrmInterface &w)
{
    FirmwareController::Window window;
    window.frame = &w;
    window.pageArea = w.ui->Panel3;
    window.message = [&w](const QString &text, TInfoMode mode) { w.ShowInfo(text, mode); };
    window.programFolder = &TfrmInterface::ProgramFolder;
    window.installedDatabaseVersion = [&w] { return w.updates().localDatabaseVersion(); };
    // Selects list row tab + 1, then opens navigation item 8 as a click on it would.
    window.showFirmwarePage = [&w] {
        w.ui->ListBox1->setSelectedIndex(w.pages().version().tab + 1);
        w.ListBoxItemClick(w.NavigationItem(8));
    };
    // Removes every '&', so a doubled "&&" disappears as well.
    window.programBoxCaption = [&w] {
        return QString(w.ui->LCDProgramCard1->text()).remove(QLatin1Char('&'));
    };
    window.pageMade = [&w](QWidget *page) { w.FirmwarePageMade(page); };
    window.upgradeEnded = [&w] { w.DeviceWorkEnded(); };
    window.sharedControlsChanged = [&w] { w.RefreshSharedControls(); };
    // Read at each call, so a later change to FCloseWhenIdle is seen.
    window.closeRequested = [&w] { return w.FCloseWhenIdle; };
    window.keepOpenAfterFailure = [&w] { w.KeepOpenAfterFailure(); };
    return std::make_unique<FirmwareController>(w.session(), w.texts(), std::move(window));
}
