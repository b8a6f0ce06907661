// The calculator page on the window: its controller, made with what it needs of the window.
#include "app/pages/pagescontroller.h"
#include "app/tools/calculatorcontroller.h"
#include "app/window/frminterface.h"
#include "ui_frminterface.h"

std::unique_ptr<CalculatorController> TfrmInterface::CreateCalculator(TfrmInterface &w)
{
    CalculatorController::Window window;
    window.pageArea = w.ui->Panel3;
    window.enterFocus = [&w](QObject *box) { w.pages().itemEnterFocus(box); };
    window.closing = [&w] { return w.formDestroyed(); };
    return std::make_unique<CalculatorController>(w.texts(), std::move(window));
}
