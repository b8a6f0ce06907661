#pragma once
// The firmware page: the settings database of the identified controller, the identity boxes
// and the upgrade targets it lists, and the Update button's upgrade with its retry once a
// program box that failed is back. The page is made from its own form when first needed.
#include "link/deviceidentity.h"
#include "link/deviceview.h"
#include "link/firmwaretarget.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

enum class FirmwareStage;
class DeviceSession;
class Texts;
class QWidget;

namespace Ui
{
class FirmwarePage;
}
template <typename Form> class PageForm;

class FirmwareController
{
public:
    // What the page needs of the window around it.
    struct Window {
        QWidget *frame = nullptr;    // owner of the questions, enabled again after an upgrade
        QWidget *pageArea = nullptr; // where the page is made
        std::function<void(const QString &text, TInfoMode mode)> message;
        std::function<QString()> programFolder;
        // The database version the version list names as installed.
        std::function<QString()> installedDatabaseVersion;
        // Brings the firmware page into view (program box and motor checker).
        std::function<void()> showFirmwarePage;
        // The caption of the program box's item in the Device menu, which the page shows as
        // the controller's name.
        std::function<QString()> programBoxCaption;
        // The page was made: the window shows its message log there and points the help at
        // the page's boxes when they take the focus.
        std::function<void(QWidget *page)> pageMade;
        // An upgrade run no longer holds the link.
        std::function<void()> upgradeEnded;
        // The write and upgrade buttons and the lamps follow what changed.
        std::function<void()> sharedControlsChanged;
        // The user asked to close the window while the upgrade ran.
        std::function<bool()> closeRequested;
        // An upgrade failed: the window stays open for another try.
        std::function<void()> keepOpenAfterFailure;
    };

    FirmwareController(DeviceSession &session, const Texts &texts, Window window);
    ~FirmwareController();
    FirmwareController(const FirmwareController &) = delete;
    FirmwareController &operator=(const FirmwareController &) = delete;

    // ---- The page
    // Made on first use, hidden; the navigation shows it.
    QWidget *page();
    // Its captions in the interface language (when it is made).
    void ApplyLanguage();

    // ---- Operations
    // The settings database of the identified device type, or of `deviceType`. Without a
    // match none is chosen.
    void SelectDatabase();
    void SelectDatabase(const QString &deviceType);
    // Identity boxes and upgrade targets for the identified controller, or for `controller`
    // with its settings read or not.
    void ShowDeviceInfo();
    void ShowDeviceInfo(const ControllerIdentity &controller, bool settingsRead);
    // The Update button: the chosen target (or the pending one) after the release-note and
    // batch questions, and the result.
    void btnUpgradeClick();
    // A supported controller was identified: an upgrade whose result was not known yet is
    // reported now.
    void ControllerIdentified(const ControllerIdentity &controller);
    // The session's status key of the running upgrade.
    void UpgradeStatus(const QString &key);
    // The controller's controls go dark: no upgrade is offered.
    void WithdrawUpgrade();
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
    // The targets listed, in the list's order, and the controller they were listed for.
    const QList<FirmwareTarget> &targets() const { return FTargets; }
    const ControllerIdentity &targetsController() const { return FTargetsController; }
    // Targets are listed for the controller and no upgrade has taken them since.
    bool upgradeOffered() const { return FOffered; }
    // The chosen database lists a version that may be offered for the controller.
    bool listable() const { return FListable; }
    // The transfer lamp: a listed controller's settings were read (until the next poll pass).
    bool transferLampLit() const { return FTransferLamp; }
    void DimTransferLamp();
    // Both parts of an upgrade were sent but the controller has not reported back yet: the
    // next identification tells the result.
    bool upgradeUnconfirmed() const { return !FAwaited.target.isEmpty(); }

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

    // One run of the button; `retry` marks the run after a failed program-box upgrade.
    void Upgrade(bool retry);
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
    // hold, and whether trying again can help.
    QString FailureMessage(const QString &result, FirmwareStage stage, bool retryFollows) const;
    // The controller identified after an upgrade whose result was not known: its firmware
    // tells the result.
    void ConfirmAwaitedUpgrade(const ControllerIdentity &controller);

    DeviceSession &FSession;
    const Texts &FTexts;
    Window FWindow;
    std::unique_ptr<PageForm<Ui::FirmwarePage>> FPage;

    QString FDatabasePath;
    QString FDbVersion;
    QString FStatusKey;
    int FUpgradeRuns = 0;
    Boxes FBoxes;
    QList<FirmwareTarget> FTargets;
    ControllerIdentity FTargetsController;
    bool FOffered = false;
    bool FListable = false;
    bool FTransferLamp = false;
    // An upgrade sent whole whose controller has not reported back: the controller as it was
    // and the version it was sent.
    struct AwaitedUpgrade {
        ControllerIdentity controller;
        QString target;
    } FAwaited;
};
