#include "app/link/firmwarecontroller.h"

#include "app/captions.h"
#include "app/featureframe.h"
#include "app/focusfilter.h"
#include "app/messagelog.h"
#include "app/navlist.h"
#include "app/pageform.h"
#include "app/programfolder.h"
#include "app/updates/updatescontroller.h"
#include "app/yesno.h"
#include "link/devicesession.h"
#include "link/firmwareimage.h"
#include "link/firmwaretransfer.h"
#include "link/settingsdb.h"
#include "platform/combo.h"
#include "platform/modal.h"
#include "platform/texts.h"
#include "ui_firmwarepage.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <utility>

FirmwareController::FirmwareController(FeatureFrame &frame, DeviceSession &session,
                                       const UpdatesController &updates, QWidget *pageArea, MessageLog &log)
    : FFrame(frame), FTexts(frame.texts()), FSession(session), FUpdates(updates), FLog(log),
      FPage(std::make_unique<PageForm<Ui::FirmwarePage>>(pageArea))
{
}

FirmwareController::~FirmwareController() = default;

// ---- The page

QWidget *FirmwareController::page()
{
    return FPage->page([this] {
        Ui::FirmwarePage *ui = FPage->ui();
        QObject::connect(ui->btnUpgrade, &QPushButton::clicked, ui->btnUpgrade,
                         [this] { btnUpgradeClick(); });
        ApplyLanguage();
        ShowBoxes();
        ShowTargets();
        FLog.showIn(ui->eMessage);
        // The boxes and the log show their help as the page controls do (their tags name the
        // help topics, 100-103 and 105).
        QObject *focus =
            CreateFocusFilter(*FPage->widget(), [this](QObject *box) { FFrame.controlFocused(box); });
        for (QWidget *box : std::initializer_list<QWidget *>{ui->eController, ui->eHardware, ui->eFirmware,
                                                             ui->cbFirmware, ui->eMessage})
            box->installEventFilter(focus);
        FFrame.sharedControlsChanged();
    });
}

Ui::FirmwarePage &FirmwareController::form()
{
    page();
    return *FPage->ui();
}

void FirmwareController::ApplyLanguage()
{
    if (FPage->made())
        ApplyCaptions(FPage->widget(), FTexts);
    // The program box shows the Device menu's caption as its name.
    if (FSession.deviceKind() == TDeviceKind::dkProgramCard && !FBoxes.controller.isEmpty()) {
        FBoxes.controller = FFrame.deviceKindCaption();
        ShowBoxes();
    }
}

void FirmwareController::ShowBoxes()
{
    Ui::FirmwarePage *ui = FPage->ui();
    if (!ui)
        return;
    ui->eController->setText(FBoxes.controller);
    ui->eHardware->setText(FBoxes.hardware);
    ui->eFirmware->setText(FBoxes.firmware);
    if (FBoxes.version)
        ui->lVersion->setText(*FBoxes.version);
    for (QWidget *box : {static_cast<QWidget *>(ui->eController), static_cast<QWidget *>(ui->eHardware),
                         static_cast<QWidget *>(ui->eFirmware)})
        box->setEnabled(FBoxes.enabled);
}

void FirmwareController::ShowTargets()
{
    Ui::FirmwarePage *ui = FPage->ui();
    if (!ui)
        return;
    ui->cbFirmware->clear();
    for (const FirmwareTarget &target : std::as_const(FTargets))
        ui->cbFirmware->addItem(target.shown);
    SetComboIndex(ui->cbFirmware, 0);
    ui->cbFirmware->setEnabled(FBoxes.listEnabled);
}

// ---- Settings database and the page

void FirmwareController::SelectDatabase()
{
    SelectDatabase(FSession.deviceType());
}

void FirmwareController::SelectDatabase(const QString &deviceType)
{
    if (deviceType.isEmpty())
        return;
    const QStringList paths = FindSettingsDatabases(ProgramFolderPath());
    FBoxes.version = QString();

    const DatabaseMatch match = FindDatabaseForType(paths, deviceType);
    for (const QString &problem : match.problems)
        FFrame.message(FTexts.say({"database_unreadable", "Cannot read settings database %1", {problem}}),
                       smLog);
    // Without a match the previous controller's database is forgotten, so its firmware can
    // never be offered to (or flashed into) this controller.
    FDatabasePath = match.path;
    FDbVersion = match.version;
    if (!FDbVersion.isEmpty())
        FBoxes.version =
            DatabaseVersionLabel(FTexts.CommonText(QStringLiteral("Version"), QString()), FDbVersion,
                                 FUpdates.localDatabaseVersion(), FTexts.language() == ulChinese);
    ShowBoxes();
}

void FirmwareController::ShowDeviceInfo()
{
    ShowDeviceInfo(FSession.Identity(), FSession.settingsRead());
}

void FirmwareController::ShowDeviceInfo(const ControllerIdentity &controller, bool settingsRead)
{
    QStringList versions;
    QString error;
    const bool haveList =
        !FDatabasePath.isEmpty() &&
        ReadFirmwareVersions(FDatabasePath, controller.hardware, controller.deviceType, &versions, &error);
    // Never leave another controller's targets on the page.
    FTargets.clear();

    if (!haveList) {
        if (!FDatabasePath.isEmpty())
            FFrame.message(FTexts.say({"database_unreadable",
                                       "Cannot read settings database %1",
                                       {QFileInfo(FDatabasePath).fileName() + QStringLiteral(": ") + error}}),
                           smLog);
        if (!controller.deviceType.isEmpty() && !controller.hardware.isEmpty() &&
            !controller.firmware.isEmpty()) {
            FillIdentityBoxes(controller, false);
            FBoxes.firmware = DisplayVersion(controller.firmware, controller.hardware);
        } else {
            FBoxes.controller.clear();
            FBoxes.hardware.clear();
            FBoxes.firmware.clear();
        }
        EnableFirmwareControls(controller, settingsRead, false);
        return;
    }

    const BatchList batches(BatchListPath(FDatabasePath), controller.deviceType, controller.hardware);
    const FirmwareTargets targets =
        BuildFirmwareTargets(versions, batches, controller.firmware, controller.hardware);
    FTargets = targets.entries;
    FillIdentityBoxes(controller, true);
    FBoxes.firmware = targets.firmwareShown;
    EnableFirmwareControls(controller, settingsRead, targets.listable);
}

void FirmwareController::ShowUnsupported(const ControllerIdentity &controller)
{
    FDatabasePath.clear();
    FDbVersion.clear();
    FBoxes.version = QString();
    ShowDeviceInfo(controller, false);
}

// The controller and hardware boxes, by device kind.
void FirmwareController::FillIdentityBoxes(const ControllerIdentity &controller, bool selectPage)
{
    const TDeviceKind kind = FSession.deviceKind();
    if (kind == TDeviceKind::dkProgramCard) {
        FBoxes.controller = FFrame.deviceKindCaption();
        FBoxes.hardware = IsProgramBoxType(controller.deviceType) ? QStringLiteral("TELIM V1.0")
                                                                  : HardwareModelName(controller.hardware);
    } else {
        FBoxes.controller = controller.deviceType;
        FBoxes.hardware = HardwareModelName(controller.hardware);
    }
    // The motor-checker kind is already set up; choosing its menu item again here would reset
    // the link in the middle of the identification that called us.
    if (selectPage && kind != TDeviceKind::dkEsc)
        FFrame.openPage(ptFirmware);
}

// The page's boxes, the transfer lamp and the buttons: `listable` says the database holds
// versions for this controller, `read` that its settings are read.
void FirmwareController::EnableFirmwareControls(const ControllerIdentity &controller, bool read,
                                                bool listable)
{
    FBoxes.enabled = listable;
    FBoxes.listEnabled = !FTargets.isEmpty();
    FListable = listable;
    FTransferLamp = listable && read;
    ShowBoxes();
    ShowTargets();
    // Once the settings are read, a controller no database lists is told why it cannot be
    // written; before the read the buttons are off anyway.
    if (read && !listable)
        FFrame.message(FTexts
                           .CommonText(QStringLiteral("no_database"),
                                       QStringLiteral("No settings database lists %1 %2: Apply and Default "
                                                      "stay unavailable."))
                           .arg(controller.deviceType, controller.hardware),
                       smLog);
    SetOffered(!FTargets.isEmpty());
}

void FirmwareController::SetOffered(bool offered)
{
    FOffered = offered;
    FFrame.sharedControlsChanged();
}

void FirmwareController::DimTransferLamp()
{
    FTransferLamp = false;
    FFrame.sharedControlsChanged();
}

void FirmwareController::WithdrawUpgrade()
{
    FTransferLamp = false;
    SetOffered(false);
}

void FirmwareController::SetUpgradeEnabled(bool enabled)
{
    if (Ui::FirmwarePage *ui = FPage->ui())
        ui->btnUpgrade->setEnabled(enabled);
}

void FirmwareController::LinkReset()
{
    // The identity and targets of a controller that is gone are no longer offered; before any
    // identification the boxes stay as they are (demo mode shows their help on focus).
    if (!FBoxes.firmware.isEmpty()) {
        FBoxes.enabled = false;
        FBoxes.listEnabled = false;
        ShowBoxes();
        ShowTargets();
    }
    WithdrawUpgrade();
}

void FirmwareController::LinkLost()
{
    FStatusKey.clear();
    FListable = false;
    FBoxes.enabled = false;
    FBoxes.listEnabled = false;
    ShowBoxes();
    ShowTargets();
    WithdrawUpgrade();
}

void FirmwareController::UpgradeStatus(const QString &key)
{
    FStatusKey = key;
}

// ---- The Update button

void FirmwareController::btnUpgradeClick()
{
    Upgrade(Run::Clicked);
}

// A Yes/No question over the main window. Not a child of it: the window is disabled while
// the upgrade runs, and a disabled question could not be answered.
bool FirmwareController::AskYesNo(const UserText &question) const
{
    return ::AskYesNo(
        &FFrame.mainWindow(), FTexts,
        FTexts.CommonText(QStringLiteral("InfoTitle"), QString::fromLatin1(kUpgradeQuestionCaption)),
        FTexts.say(question));
}

// The retry goes on only with the pending version and does not retry itself.
void FirmwareController::Upgrade(Run run)
{
    DeviceSession &s = FSession;
    const bool retry = run == Run::Retry;
    // A click during a poll pass runs once the pass has ended.
    if (!retry &&
        s.DeferUntilIdle(DeviceSession::UserRequest::UpgradeFirmware, [this] { Upgrade(Run::Held); }))
        return;
    // The window cannot be closed under the upgrade, nor under its wait for the box.
    struct Running {
        FirmwareController &c;
        explicit Running(FirmwareController &controller) : c(controller) { ++c.FUpgradeRuns; }
        ~Running()
        {
            --c.FUpgradeRuns;
            c.FFrame.deviceWorkEnded();
        }
    } running(*this);

    // A pending upgrade goes on with the entry of its version, wherever the list now has it.
    if (!s.pendingUpgrade().isEmpty()) {
        const auto entry = std::find_if(FTargets.cbegin(), FTargets.cend(), [&s](const FirmwareTarget &t) {
            return t.version == s.pendingUpgrade();
        });
        if (entry == FTargets.cend())
            s.ForgetPendingUpgrade();
        else if (Ui::FirmwarePage *ui = FPage->ui())
            ui->cbFirmware->setCurrentIndex(int(entry - FTargets.cbegin()));
    }
    if (retry && s.pendingUpgrade().isEmpty())
        return;
    // Nothing else may run on the box meanwhile, and the list must be this controller's.
    if (!s.DeviceButtonAllowed() || s.polling() || !FOffered) {
        // A click held over a poll pass that lost the controller is answered as a failure.
        if (run == Run::Held && !s.demoMode() && !s.connected())
            FFrame.message(FTexts.CommonText(QString::fromLatin1(kUpgradeFailKey),
                                             QString::fromLatin1(kUpgradeFailDefault)) +
                               QLatin1Char('\n') + FTexts.say(LostBeforeRunNote()),
                           smLogAndDialog);
        return;
    }
    Ui::FirmwarePage *ui = FPage->ui();
    const int index = ui ? ui->cbFirmware->currentIndex() : -1;
    if (index < 0 || index >= FTargets.size())
        return;

    // Focus first: a disabled window takes none.
    ui->cbFirmware->setFocus();
    const bool awaitBox = RunUpgrade(FTargets[index].version);
    // A close asked for while the box restarts ends the wait: the retry has not begun.
    if (awaitBox && s.AwaitProgramBox([this] { return FFrame.closeRequested(); }) && !retry)
        Upgrade(Run::Retry);
    if (s.deviceLampOn() && !FTargets.isEmpty() && !awaitsResultOf(s.Identity()))
        SetOffered(true);
    FFrame.mainWindow().setEnabled(true);
}

bool FirmwareController::RunUpgrade(const QString &chosen)
{
    DeviceSession &s = FSession;
    DeviceSession::Operation operation(s);
    // The list is taken: a retry needs the controller listed again.
    SetOffered(false);
    s.BeginUpgrade(chosen);

    const BatchList batches(BatchListPath(FDatabasePath), s.deviceType(), s.hardwareVersion());
    const UpgradeChoice choice = ChooseUpgradeTarget(batches, FTexts.prefix(), s.firmwareVersion(), chosen,
                                                     [this](const UserText &q) { return AskYesNo(q); });
    if (!choice.message.isEmpty())
        FFrame.message(FTexts.say(choice.message), smLogAndDialog);

    bool awaitBox = false;
    if (!choice.target.isEmpty()) {
        const ControllerIdentity upgraded = s.Identity();
        // The session reports every fault of the transfer in its result.
        const DeviceSession::FirmwareOutcome outcome = s.RunFirmwareUpgrade(choice.target, FDatabasePath);
        switch (outcome.result.kind) {
        case DeviceResult::Kind::Done:
            // The session has left the controller to the next poll, which identifies it with
            // its new firmware and reads it again.
            TellResult(true, {});
            break;
        case DeviceResult::Kind::Unconfirmed:
            // Both parts went out; a controller that restarts slowly may well have taken them.
            // Its own next identification tells, and no second upgrade is offered until then.
            FAwaited.append({upgraded, choice.target});
            FFrame.message(FTexts.say(UpgradePendingNote(upgraded, outcome.reported)), smLogAndDialog);
            break;
        case DeviceResult::Kind::OtherController:
            // As Apply says it: nothing went to the controller that answers instead.
            FFrame.keepOpenAfterFailure();
            TellResult(false, outcome.result.code, OtherControllerNote());
            break;
        default:
            FStatusKey = QString::fromLatin1(kUpgradeFailKey);
            // The program box restarts into its loader after a failed transfer: the upgrade
            // goes on once it answers again. A box that took both parts is not sent them again.
            awaitBox =
                s.deviceKind() == TDeviceKind::dkProgramCard && outcome.stage != FirmwareStage::BothSent;
            FFrame.keepOpenAfterFailure();
            FFrame.message(FailureMessage(outcome, upgraded.firmware, choice.target, awaitBox),
                           smLogAndDialog);
            break;
        }
    }
    if (!awaitBox)
        s.ForgetPendingUpgrade();
    return awaitBox;
}

QString FirmwareController::FailureMessage(const DeviceSession::FirmwareOutcome &outcome,
                                           const QString &before, const QString &target,
                                           bool retryFollows) const
{
    const DeviceResult &result = outcome.result;
    QString text;
    if (result.kind == DeviceResult::Kind::DamagedEntry)
        // No retry mends a damaged entry.
        text = FTexts
                   .CommonText(QStringLiteral("upgrade_damaged"),
                               QStringLiteral("Update failed (%1): this firmware in the settings database is "
                                              "damaged, and trying again will not help. Install the settings "
                                              "database again."))
                   .arg(result.code);
    else if (retryFollows)
        text = FTexts
                   .CommonText(QStringLiteral("upgrade_retry"),
                               QStringLiteral("Update failed (%1). The program box restarts: once it "
                                              "answers again, Update goes on with the same version."))
                   .arg(result.code);
    else
        text = UpgradeFailureMessage(
            FTexts.CommonText(FStatusKey, QString::fromLatin1(kUpgradeFailDefault)),
            result.kind == DeviceResult::Kind::NotTaken
                ? FTexts.say(UpgradeNotTakenNote(before, outcome.reported.firmware, target))
                : result.code);
    return text + QLatin1Char('\n') + FTexts.say(FirmwareStageNote(outcome.stage));
}

void FirmwareController::TellResult(bool succeeded, const QString &failure, const UserText &note)
{
    FStatusKey = QString::fromLatin1(succeeded ? kUpgradeSuccessKey : kUpgradeFailKey);
    const QString caption = FTexts.CommonText(
        FStatusKey, QString::fromLatin1(succeeded ? kUpgradeSuccessDefault : kUpgradeFailDefault));
    QString text = succeeded ? caption : UpgradeFailureMessage(caption, failure);
    if (!note.isEmpty())
        text += QLatin1Char('\n') + FTexts.say(note);
    FFrame.message(text, smLogAndDialog);
}

bool FirmwareController::awaitsResultOf(const ControllerIdentity &controller) const
{
    return std::any_of(FAwaited.cbegin(), FAwaited.cend(), [&controller](const AwaitedUpgrade &a) {
        return a.controller.sameUnitAs(controller);
    });
}

void FirmwareController::ControllerIdentified(const ControllerIdentity &controller)
{
    // Only the controller that was upgraded tells whether its upgrade took; another one
    // leaves the result waiting for it.
    const auto own = std::find_if(FAwaited.begin(), FAwaited.end(), [&controller](const AwaitedUpgrade &a) {
        return a.controller.sameUnitAs(controller);
    });
    if (own != FAwaited.end()) {
        const AwaitedUpgrade awaited = *own;
        FAwaited.erase(own);
        if (controller.firmware == awaited.target)
            TellResult(true, {});
        else
            TellResult(false, FTexts.say(UpgradeNotTakenNote(awaited.controller.firmware, controller.firmware,
                                                             awaited.target)));
        return;
    }
    for (const AwaitedUpgrade &awaited : std::as_const(FAwaited))
        FFrame.message(FTexts.say({"upgrade_awaits",
                                   "The result of the firmware update of %1 %2 is shown once that controller "
                                   "is identified again.",
                                   {awaited.controller.deviceType, awaited.controller.hardware}}),
                       smLog);
}
