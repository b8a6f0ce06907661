// Settings databases and the firmware page.
#include "app/frminterface.h"

#include "app/lamp.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "app/updates/updatescontroller.h"
#include "link/firmwaretarget.h"
#include "link/settingsdb.h"
#include "platform/combo.h"
#include "ui_frminterface.h"

#include <QFileInfo>

void TfrmInterface::SelectDatabase()
{
    SelectDatabase(FSession->deviceType());
}

void TfrmInterface::SelectDatabase(const QString &deviceType)
{
    try {
        if (deviceType.isEmpty())
            return;
        const QStringList paths = FindSettingsDatabases(ProgramFolder());
        ui->lVersion->setText(QString());

        const DatabaseMatch match = FindDatabaseForType(paths, deviceType);
        for (const QString &problem : match.problems)
            ShowInfo(QStringLiteral("Cannot read settings database %1").arg(problem), smLog);
        // Without a match the previous controller's database is forgotten, so its
        // firmware can never be offered to (or flashed into) this controller.
        FDatabasePath = match.path;
        FDbVersion = match.version;
        if (!FDbVersion.isEmpty())
            ui->lVersion->setText(DatabaseVersionLabel(CommonText(QStringLiteral("Version"), QString()),
                                                       FDbVersion, updates().localDatabaseVersion(),
                                                       UiLanguage() == ulChinese));
    } catch (...) {
    }
}

namespace
{

void ShowFirmwarePage(TfrmInterface &w)
{
    w.ui->ListBox1->setSelectedIndex(w.pages().version().tab + 1);
    w.ListBoxItemClick(w.NavigationItem(8));
}

// The controller and hardware boxes, by device kind.
void FillIdentityBoxes(TfrmInterface &w, const ControllerIdentity &controller, bool selectPage)
{
    Ui::TfrmInterface *ui = w.ui;
    if (ui->LCDProgramCard1->isChecked()) {
        ui->eController->setText(QString(ui->LCDProgramCard1->text()).remove(QLatin1Char('&')));
        ui->eHardware->setText(controller.deviceType == QLatin1String("PROGRAMECARD")
                                   ? QStringLiteral("TELIM V1.0")
                                   : HardwareModelName(controller.hardware));
    } else {
        ui->eController->setText(controller.deviceType);
        ui->eHardware->setText(HardwareModelName(controller.hardware));
    }
    // The motor-checker kind is already set up; clicking its menu item again here would
    // reset the link in the middle of the identification that called us.
    if (selectPage && (ui->LCDProgramCard1->isChecked() || ui->MotorChecker1->isChecked()))
        ShowFirmwarePage(w);
}

// Lamps and buttons: `listable` says the database holds versions for this controller, `read`
// that its settings are read.
void EnableFirmwareControls(TfrmInterface &w, const ControllerIdentity &controller, bool read, bool listable)
{
    Ui::TfrmInterface *ui = w.ui;
    ui->Circle1->setFill(QString::fromLatin1(listable ? Lamp::On : Lamp::Off));
    ui->Circle2->setFill(QString::fromLatin1(listable && read ? Lamp::On : Lamp::Off));
    SetComboIndex(ui->cbFirmware, 0);
    for (QWidget *box : {static_cast<QWidget *>(ui->eController), static_cast<QWidget *>(ui->eHardware),
                         static_cast<QWidget *>(ui->eFirmware)})
        box->setEnabled(listable);
    const bool canWrite = listable && read && w.pages().version().tab > 0;
    ui->btnUpdate->setEnabled(canWrite);
    ui->btnDefault->setEnabled(canWrite);
    // Once the settings are read, a controller no database lists is told why it cannot
    // be written; before the read the buttons are off anyway.
    if (read && !listable)
        w.ShowInfo(w.CommonText(QStringLiteral("no_database"),
                                QStringLiteral("No settings database lists %1 %2: Apply and Default stay "
                                               "unavailable."))
                       .arg(controller.deviceType, controller.hardware),
                   smLog);
    const bool targets = ui->cbFirmware->count() > 0;
    ui->cbFirmware->setEnabled(targets);
    ui->btnUpgrade->setEnabled(targets);
}

} // namespace

void TfrmInterface::ShowDeviceInfo()
{
    ShowDeviceInfo(FSession->Identity(), FSession->settingsRead());
}

void TfrmInterface::ShowDeviceInfo(const ControllerIdentity &controller, bool settingsRead)
{
    try {
        QStringList versions;
        QString error;
        const bool haveList =
            !FDatabasePath.isEmpty() && ReadFirmwareVersions(FDatabasePath, controller.hardware,
                                                             controller.deviceType, &versions, &error);
        // Never leave another controller's targets on the page.
        ui->cbFirmware->clear();

        if (!haveList) {
            if (!FDatabasePath.isEmpty())
                ShowInfo(QStringLiteral("Cannot read settings database %1: %2")
                             .arg(QFileInfo(FDatabasePath).fileName(), error),
                         smLog);
            if (!controller.deviceType.isEmpty() && !controller.hardware.isEmpty() &&
                !controller.firmware.isEmpty()) {
                FillIdentityBoxes(*this, controller, false);
                ui->eFirmware->setText(DisplayVersion(controller.firmware, controller.hardware));
            } else {
                ui->eController->clear();
                ui->eHardware->clear();
                ui->eFirmware->clear();
            }
            EnableFirmwareControls(*this, controller, settingsRead, false);
            return;
        }

        const BatchList batches(BatchListPath(FDatabasePath), controller.deviceType, controller.hardware);
        const FirmwareTargets targets =
            BuildFirmwareTargets(versions, batches, controller.firmware, controller.hardware);
        // Each entry keeps the database's own version text: the upgrade goes to exactly that.
        for (const FirmwareTarget &target : targets.entries)
            ui->cbFirmware->addItem(target.shown, target.version);
        FillIdentityBoxes(*this, controller, true);
        ui->eFirmware->setText(targets.firmwareShown);
        EnableFirmwareControls(*this, controller, settingsRead, targets.listable);
    } catch (...) {
    }
}
