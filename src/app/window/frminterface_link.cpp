// The window's side of the box link: the HID controller and poll timer components, and the
// handlers that hand device changes and ticks to the device session.
#include "app/window/frminterface.h"

#include "app/lamp.h"
#include "app/link/firmwarecontroller.h"
#include "app/pages/pagescontroller.h"
#include "link/polltimer.h"
#include "platform/hidcontroller.h"
#include "ui_frminterface.h"

HidController *TfrmInterface::CreateHidCtl(TfrmInterface *window)
{
    auto *controller = new HidController(window);
    QObject::connect(controller, &HidController::deviceChange, window, &TfrmInterface::HidCtlDeviceChange);
    return controller;
}

PollTimer *TfrmInterface::CreateTimer1(TfrmInterface *window)
{
    auto *timer = new PollTimer(150, window);
    timer->setOnTimer([window] { window->Timer1Timer(); });
    return timer;
}

void TfrmInterface::HidCtlDeviceChange()
{
    FSession->DeviceChange();
}

void TfrmInterface::Timer1Timer()
{
    FSession->Timer1Timer();
}

void TfrmInterface::DarkenDeviceControls()
{
    ui->Circle1->setFill(QString::fromLatin1(Lamp::Off));
    ui->Circle2->setFill(QString::fromLatin1(Lamp::Off));
    ui->btnUpdate->setEnabled(false);
    ui->btnDefault->setEnabled(false);
    m_firmware->WithdrawUpgrade();
    m_pages->EnableItemControls(false);
}
