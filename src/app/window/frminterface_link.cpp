// The window's side of the box link: the HID controller and poll timer components, and the
// handlers that hand device changes and ticks to the device session.
#include "app/window/frminterface.h"

#include "app/lamp.h"
#include "app/link/firmwarecontroller.h"
#include "app/pages/pagescontroller.h"
#include "link/polltimer.h"
#include "platform/hidcontroller.h"
#include "ui_frminterface.h"

#include <QLabel>
#include <QStatusBar>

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

void TfrmInterface::MakeLinkStatus()
{
    FLinkStatus = new QLabel(statusBar());
    FLinkStatus->setObjectName(QStringLiteral("lLinkStatus"));
    // The window is disabled while the controller is identified and read, which is when this
    // line has most to say: it keeps its normal colour.
    QPalette palette = FLinkStatus->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText,
                     palette.color(QPalette::Active, QPalette::WindowText));
    FLinkStatus->setPalette(palette);
    statusBar()->addWidget(FLinkStatus, 1);
    statusBar()->setSizeGripEnabled(false);
}

void TfrmInterface::ShowLinkStatus(const QString &text)
{
    FLinkStatus->setText(text);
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
    FFirmware->WithdrawUpgrade();
    FPages->EnableItemControls(false);
    RefreshSharedControls();
}

void TfrmInterface::RefreshSharedControls()
{
    if (!FPages || !FFirmware)
        return; // still being made
    const DeviceSession &s = *FSession;
    // A supported controller answers and may be sent something.
    const bool controller = !s.demoMode() && s.commEnabled() && s.connected() && s.deviceLampOn();
    // ... and the pages show the values read from it.
    const bool pagesRead = controller && s.settingsRead() && FPages->showsController(s.Identity());
    const bool writable = pagesRead && FFirmware->listable() && FPages->version().tab > 0;
    ui->btnUpdate->setEnabled(writable && !FPages->softwareTooOld());
    ui->btnDefault->setEnabled(writable);
    FFirmware->SetUpgradeEnabled(controller && FFirmware->upgradeOffered());
    ui->Circle1->setFill(QString::fromLatin1(s.deviceLampOn() ? Lamp::On : Lamp::Off));
    ui->Circle2->setFill(QString::fromLatin1(FFirmware->transferLampLit() ? Lamp::On : Lamp::Off));
    // A profile is chosen and named on the pages of the controller it is read from (or on a
    // demonstration model's pages, which have none).
    FPages->SetProfileRowEnabled(s.demoMode() || pagesRead);
}
