// The data-recorder page on the window: its controller, made with what it needs of the window.
#include "app/tools/recordercontroller.h"
#include "app/window/frminterface.h"
#include "ui_frminterface.h"

std::unique_ptr<RecorderController> TfrmInterface::CreateRecorder(TfrmInterface &w)
{
    RecorderController::Window window;
    window.frame = &w;
    window.pageArea = w.ui->Panel3;
    window.message = [&w](const QString &text, TInfoMode mode) { w.ShowInfo(text, mode); };
    return std::make_unique<RecorderController>(w.session(), w.texts(), std::move(window));
}
