// The firmware page's Update button: the chosen entry's version, the release-note and batch
// questions, the upgrade through the device session, and its result.
#include "app/frminterface.h"

#include "link/firmwaretarget.h"
#include "link/firmwaretransfer.h"
#include "link/settingsdb.h"
#include "platform/modal.h"
#include "ui_frminterface.h"

#include <QMessageBox>
#include <QPushButton>

namespace
{

// A Yes/No question over the main window. Not a child of it: the window is disabled while
// the upgrade runs, and a disabled question could not be answered.
bool AskYesNo(TfrmInterface &w, const QString &text)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kUpgradeQuestionCaption), text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setStyle(w.style());
    KeepAbove(&box, &w);
    RunModal(&box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

// One run of the Update button. `retry` marks the run that follows a failed program-box
// upgrade once the box takes a handshake again; it goes on only with the pending version
// and does not retry itself.
void UpgradeFirmware(TfrmInterface &w, bool retry)
{
    DeviceSession &s = *w.FSession;
    Ui::TfrmInterface *ui = w.ui;
    // A click during a poll pass runs once the pass has ended.
    if (!retry && s.DeferUntilIdle([&w] { w.btnUpgradeClick(); }))
        return;
    // The window cannot be closed under the upgrade, nor under its wait for the box.
    struct Running {
        TfrmInterface &w;
        explicit Running(TfrmInterface &window) : w(window) { ++w.FUpgradeRuns; }
        ~Running()
        {
            --w.FUpgradeRuns;
            w.DeviceWorkEnded();
        }
    } running(w);

    // A pending upgrade goes on with the entry of its version, wherever the list now has it;
    // each entry keeps its database version as item data.
    if (!s.pendingUpgrade().isEmpty()) {
        const int index = ui->cbFirmware->findData(s.pendingUpgrade());
        if (index < 0)
            s.ForgetPendingUpgrade();
        else
            ui->cbFirmware->setCurrentIndex(index);
    }
    if (retry && s.pendingUpgrade().isEmpty())
        return;
    // Nothing else may run on the box meanwhile.
    if (s.demoMode() || s.isBusy() || s.polling() || !s.connected() || !ui->btnUpgrade->isEnabled())
        return;
    const int index = ui->cbFirmware->currentIndex();
    if (index < 0)
        return;

    bool awaitBox = false;
    // Focus first: a disabled window takes none.
    ui->cbFirmware->setFocus();
    {
        DeviceSession::Operation operation(s);
        ui->btnUpgrade->setEnabled(false);
        const QString chosen = ui->cbFirmware->currentData().toString();
        s.BeginUpgrade(chosen);

        const BatchList batches(BatchListPath(w.FDatabasePath), s.deviceType(), s.hardwareVersion());
        const UpgradeChoice choice =
            ChooseUpgradeTarget(batches, w.FTexts.prefix(), s.firmwareVersion(), chosen,
                                [&w](const QString &q) { return AskYesNo(w, q); });
        if (!choice.message.isEmpty())
            w.ShowInfo(choice.message, smLogAndDialog);

        if (!choice.target.isEmpty()) {
            QString result = QString::fromLatin1(kUpgradeFailResult);
            FirmwareStage stage = FirmwareStage::NothingSent;
            try {
                result = s.RunFirmwareUpgrade(choice.target, w.FDatabasePath, &stage);
            } catch (...) {
            }
            if (result.isEmpty()) {
                w.FStatusKey = QString::fromLatin1(kUpgradeSuccessKey);
                w.ShowInfo(w.CommonText(w.FStatusKey, QString::fromLatin1(kUpgradeSuccessDefault)),
                           smLogAndDialog);
                // The session has left the controller to the next poll, which identifies it
                // with its new firmware and reads it again.
            } else {
                w.FStatusKey = QString::fromLatin1(kUpgradeFailKey);
                // Whether the controller was touched is what the user needs to know next.
                w.ShowInfo(UpgradeFailureMessage(
                               w.CommonText(w.FStatusKey, QString::fromLatin1(kUpgradeFailDefault)), result) +
                               QLatin1Char('\n') + FirmwareStageNote(stage),
                           smLogAndDialog);
                // The program box restarts into its loader after a failed transfer: the upgrade
                // goes on once it answers again. A box that took both parts is not sent them again.
                awaitBox = ui->LCDProgramCard1->isChecked() && stage != FirmwareStage::BothSent;
            }
        }
        if (!awaitBox)
            s.ForgetPendingUpgrade();
    }

    if (awaitBox && s.AwaitProgramBox() && !retry)
        UpgradeFirmware(w, true);
    if (s.deviceLampOn())
        ui->btnUpgrade->setEnabled(true);
    w.setEnabled(true);
}

} // namespace

void TfrmInterface::btnUpgradeClick()
{
    UpgradeFirmware(*this, false);
}
