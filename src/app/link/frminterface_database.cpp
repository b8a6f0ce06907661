// Settings databases and the firmware page.
#include "app/frminterface.h"

#include "app/lamp.h"
#include "app/navlist.h"
#include "link/firmwaretarget.h"
#include "link/settingsdb.h"
#include "platform/combo.h"
#include "ui_frminterface.h"

#include <QFileInfo>

void TfrmInterface::SelectDatabase()
{
    try {
        if (FSession->FDeviceType.isEmpty())
            return;
        const QStringList paths = FindSettingsDatabases(ProgramFolder());
        ui->lVersion->setText(QString());

        const DatabaseMatch match = FindDatabaseForType(paths, FSession->FDeviceType);
        for (const QString &problem : match.problems)
            ShowInfo(QStringLiteral("Cannot read settings database %1").arg(problem), smLog);
        // Without a match the previous controller's database is forgotten, so its
        // firmware can never be offered to (or flashed into) this controller.
        FDatabasePath = match.path;
        FDbVersion = match.version;
        if (!FDbVersion.isEmpty())
            ui->lVersion->setText(DatabaseVersionLabel(CommonText(QStringLiteral("Version"), QString()),
                                                       FDbVersion, FLocalDatabaseVersion,
                                                       UiLanguage() == ulChinese));
    } catch (...) {
    }
}

namespace
{

void ShowFirmwarePage(TfrmInterface &w)
{
    w.ui->ListBox1->setSelectedIndex(w.FVersion.tab + 1);
    w.ListBoxItemClick(w.NavigationItem(8));
}

// The controller and hardware boxes, by device kind.
void FillIdentityBoxes(TfrmInterface &w, bool selectPage)
{
    Ui::TfrmInterface *ui = w.ui;
    if (ui->LCDProgramCard1->isChecked()) {
        ui->eController->setText(QString(ui->LCDProgramCard1->text()).remove(QLatin1Char('&')));
        ui->eHardware->setText(w.FSession->FDeviceType == QLatin1String("PROGRAMECARD")
                                   ? QStringLiteral("TELIM V1.0")
                                   : HardwareModelName(w.FSession->FHardwareVersion));
    } else {
        ui->eController->setText(w.FSession->FDeviceType);
        ui->eHardware->setText(HardwareModelName(w.FSession->FHardwareVersion));
    }
    // The motor-checker kind is already set up; clicking its menu item again here would
    // reset the link in the middle of the identification that called us.
    if (selectPage && (ui->LCDProgramCard1->isChecked() || ui->MotorChecker1->isChecked()))
        ShowFirmwarePage(w);
}

// Lamps and buttons: `listable` says the database holds versions for this controller.
void EnableFirmwareControls(TfrmInterface &w, bool listable)
{
    Ui::TfrmInterface *ui = w.ui;
    const bool read = w.FSession->FSettingsRead;
    w.FSession->setDeviceLamp(listable);
    ui->Circle2->setFill(QString::fromLatin1(listable && read ? Lamp::On : Lamp::Off));
    SetComboIndex(ui->cbFirmware, 0);
    for (QWidget *box : {static_cast<QWidget *>(ui->eController), static_cast<QWidget *>(ui->eHardware),
                         static_cast<QWidget *>(ui->eFirmware)})
        box->setEnabled(listable);
    const bool canWrite = listable && read && w.FVersion.tab > 0;
    ui->btnUpdate->setEnabled(canWrite);
    ui->btnDefault->setEnabled(canWrite);
    // Once the settings are read, a controller no database lists is told why it cannot
    // be written; before the read the buttons are off anyway.
    if (read && !listable)
        w.ShowInfo(w.CommonText(QStringLiteral("no_database"),
                                QStringLiteral("No settings database lists %1 %2: Apply and Default stay "
                                               "unavailable."))
                       .arg(w.FSession->FDeviceType, w.FSession->FHardwareVersion),
                   smLog);
    const bool targets = ui->cbFirmware->count() > 0;
    ui->cbFirmware->setEnabled(targets);
    ui->btnUpgrade->setEnabled(targets);
}

} // namespace

void TfrmInterface::ShowDeviceInfo()
{
    try {
        QStringList versions;
        QString error;
        const bool haveList =
            !FDatabasePath.isEmpty() && ReadFirmwareVersions(FDatabasePath, FSession->FHardwareVersion,
                                                             FSession->FDeviceType, &versions, &error);
        // Never leave another controller's targets on the page.
        ui->cbFirmware->clear();

        if (!haveList) {
            if (!FDatabasePath.isEmpty())
                ShowInfo(QStringLiteral("Cannot read settings database %1: %2")
                             .arg(QFileInfo(FDatabasePath).fileName(), error),
                         smLog);
            if (!FSession->FDeviceType.isEmpty() && !FSession->FHardwareVersion.isEmpty() &&
                !FSession->FFirmwareVersion.isEmpty()) {
                FillIdentityBoxes(*this, false);
                ui->eFirmware->setText(
                    DisplayVersion(FSession->FFirmwareVersion, FSession->FHardwareVersion));
            } else {
                ui->eController->clear();
                ui->eHardware->clear();
                ui->eFirmware->clear();
            }
            EnableFirmwareControls(*this, false);
            return;
        }

        const BatchList batches(BatchListPath(FDatabasePath), FSession->FDeviceType,
                                FSession->FHardwareVersion);
        const FirmwareTargets targets =
            BuildFirmwareTargets(versions, batches, FSession->FFirmwareVersion, FSession->FHardwareVersion);
        // Each entry keeps the database's own version text: the upgrade goes to exactly that.
        for (const FirmwareTarget &target : targets.entries)
            ui->cbFirmware->addItem(target.shown, target.version);
        FillIdentityBoxes(*this, true);
        ui->eFirmware->setText(targets.firmwareShown);
        EnableFirmwareControls(*this, targets.listable);
    } catch (...) {
    }
}
