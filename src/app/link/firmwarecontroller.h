#pragma once
// The firmware page: the settings database of the identified controller, the identity boxes
// and the upgrade targets it lists, and the Update button's upgrade with its retry once a
// program box that failed is back. The page is made from its own form when first needed.
#include "link/deviceidentity.h"
#include "link/devicesession.h"
#include "link/deviceview.h"
#include "link/firmwaretarget.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FeatureFrame;
class MessageLog;
class Texts;
class QWidget;
class UpdatesController;

namespace Ui
{
class FirmwarePage;
}
template <typename Form> class PageForm;

class FirmwareController
{
public:
    // The page is made in `pageArea` and shows `log`; `updates` knows the database version
    // installed.
    FirmwareController(FeatureFrame &frame, DeviceSession &session, const UpdatesController &updates,
                       QWidget *pageArea, MessageLog &log);
    ~FirmwareController();
    FirmwareController(const FirmwareController &) = delete;
    FirmwareController &operator=(const FirmwareController &) = delete;

    // ---- The page
    // Made on first use, hidden; the navigation shows it.
    QWidget *page();
    // Its captions in the interface language (when it is made).
    void ApplyLanguage();
    // The page's form, the page made first.
    Ui::FirmwarePage &form();

    // ---- Operations
    // The settings database of the identified device type, or of `deviceType`. Without a
    // match none is chosen.
    void SelectDatabase();
    void SelectDatabase(const QString &deviceType);
    // Identity boxes and upgrade targets for the identified controller, or for `controller`
    // with its settings read or not.
    void ShowDeviceInfo();
    void ShowDeviceInfo(const ControllerIdentity &controller, bool settingsRead);
    // A controller without a model answers: the page shows its identity, and no database and
    // no target of the controller before.
    void ShowUnsupported(const ControllerIdentity &controller);
    // The Update button: the chosen target (or the pending one) after the release-note and
    // batch questions, and the result.
    void btnUpgradeClick();
    // A supported controller was identified: an upgrade of that controller whose result was
    // not known yet is reported now.
    void ControllerIdentified(const ControllerIdentity &controller);
    // The session's status key of the running upgrade.
    void UpgradeStatus(const QString &key);
    // The controller's controls go dark: no upgrade is offered.
    void WithdrawUpgrade();
    // The Update button takes clicks (when the page is made).
    void SetUpgradeEnabled(bool enabled);
    // The link was reset: the identity of a controller that is gone is no longer offered.
    void LinkReset();
    // No controller answers any more: no upgrade is offered and no status kept.
    void LinkLost();

    // ---- State
    const QString &databasePath() const { return FDatabasePath; }
    // The version of the chosen database.
    const QString &databaseVersion() const { return FDbVersion; }
    // The language key of the last upgrade's result ("upgrade_succ", "upgrade_fail") or of
    // the one running; empty once the controller is gone.
    const QString &statusKey() const { return FStatusKey; }
    // The button's handler runs, also while it awaits the program box's return.
    bool upgradeRunning() const { return FUpgradeRuns > 0; }
    // The targets listed, in the list's order.
    const QList<FirmwareTarget> &targets() const { return FTargets; }
    // Targets are listed for the controller and no upgrade has taken them since.
    bool upgradeOffered() const { return FOffered; }
    // The chosen database lists a version that may be offered for the controller.
    bool listable() const { return FListable; }
    // The transfer lamp: a listed controller's settings were read (until the next poll pass).
    bool transferLampLit() const { return FTransferLamp; }
    void DimTransferLamp();
    // Both parts of an upgrade of `controller` were sent but it has not reported back yet:
    // its next identification tells the result.
    bool awaitsResultOf(const ControllerIdentity &controller) const;

private:
    // What the page shows, kept while the page is not made.
    struct Boxes {
        QString controller, hardware, firmware;
        // The chosen database's version; until one is chosen the label keeps its caption.
        std::optional<QString> version;
        // Until a controller is lost, the boxes take the focus (demo mode shows their help).
        bool enabled = true;     // the identity boxes
        bool listEnabled = true; // the list of targets
    };

    // One run of the button: clicked, held over a poll pass, or the run after a failed
    // program-box upgrade.
    enum class Run { Clicked, Held, Retry };
    void Upgrade(Run run);
    // Sends `chosen` (or where the batch rules lead); true when the program box is to be
    // awaited for another try.
    bool RunUpgrade(const QString &chosen);
    bool AskYesNo(const UserText &question) const;
    void FillIdentityBoxes(const ControllerIdentity &controller, bool selectPage);
    void EnableFirmwareControls(const ControllerIdentity &controller, bool read, bool listable);
    void SetOffered(bool offered);
    // The page shows the boxes and the targets.
    void ShowBoxes();
    void ShowTargets();
    // The result of a failed run for the user: what went wrong, what the controller may now
    // hold, and whether trying again can help. `before` is the firmware it ran, `target` the
    // version sent.
    QString FailureMessage(const DeviceSession::FirmwareOutcome &outcome, const QString &before,
                           const QString &target, bool retryFollows) const;
    // The upgrade's result in the log and the message dialog; `failure` goes in brackets, a
    // `note` on a line of its own.
    void TellResult(bool succeeded, const QString &failure, const UserText &note = {});

    FeatureFrame &FFrame;
    const Texts &FTexts;
    DeviceSession &FSession;
    const UpdatesController &FUpdates;
    MessageLog &FLog;
    std::unique_ptr<PageForm<Ui::FirmwarePage>> FPage;

    QString FDatabasePath;
    QString FDbVersion;
    QString FStatusKey;
    int FUpgradeRuns = 0;
    Boxes FBoxes;
    QList<FirmwareTarget> FTargets;
    bool FOffered = false;
    bool FListable = false;
    bool FTransferLamp = false;
    // Upgrades sent whole whose controllers have not reported back: each controller as it was
    // and the version it was sent.
    struct AwaitedUpgrade {
        ControllerIdentity controller;
        QString target;
    };
    QList<AwaitedUpgrade> FAwaited;
};
