// The calculator page on the window: its controller, made with what it needs of the window,
// and the page's handlers, which forward to it.
#include "app/tools/calculatorcontroller.h"
#include "app/window/frminterface.h"

std::unique_ptr<CalculatorController> TfrmInterface::CreateCalculator(TfrmInterface &w)
{
    CalculatorController::Window window;
    window.frame = &w;
    window.ui = w.ui;
    window.enterFocus = [&w](QObject *box) { w.itemEnterFocus(box); };
    window.closing = [&w] { return w.formDestroyed(); };
    return std::make_unique<CalculatorController>(w.texts(), std::move(window));
}

CalculatorController &TfrmInterface::calculator()
{
    return *m_calculator;
}

const CalculatorController &TfrmInterface::calculator() const
{
    return *m_calculator;
}

void TfrmInterface::Calculate()
{
    m_calculator->Calculate();
}

void TfrmInterface::UpdateCalculator()
{
    m_calculator->UpdateCalculator();
}

void TfrmInterface::calcChange(QObject *sender)
{
    m_calculator->calcChange(sender);
}

void TfrmInterface::calcTextBoxKeyDown(QObject *sender, int &key, QChar keyChar)
{
    m_calculator->calcTextBoxKeyDown(sender, key, keyChar);
}

void TfrmInterface::calcTextBoxChange(QObject *sender)
{
    m_calculator->calcTextBoxChange(sender);
}
