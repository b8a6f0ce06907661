#pragma once
// The firmware page: the settings database of the identified controller, the identity boxes
// and the upgrade targets it lists, and the Update button's upgrade with its retry once a
// program box that failed is back.
#include "link/deviceidentity.h"
#include "link/deviceview.h"
#include "link/firmwaretarget.h"

#include <QList>
#include <QString>
#include <functional>

enum class FirmwareStage;
class DeviceSession;
class Texts;
class QWidget;

namespace Ui
{
class TfrmInterface;
}

class FirmwareController
{
public:
    // What the page needs of the window around it.
    struct Window {
        QWidget *frame = nullptr; // owner of the questions, enabled again after an upgrade
        Ui::TfrmInterface *ui = nullptr;
        std::function<void(const QString &text, TInfoMode mode)> message;
        std::function<QString()> programFolder;
        // The database version the version list names as installed.
        std::function<QString()> installedDatabaseVersion;
        // Parameter pages of the loaded model: the write buttons need some.
        std::function<int()> modelPages;
        // Brings the firmware page into view (program box and motor checker).
        std::function<void()> showFirmwarePage;
        // An upgrade run no longer holds the link.
        std::function<void()> upgradeEnded;
        // The write and upgrade buttons follow what changed.
        std::function<void()> sharedControlsChanged;
        // The user asked to close the window while the upgrade ran.
        std::function<bool()> closeRequested;
        // An upgrade failed: the window stays open for another try.
        std::function<void()> keepOpenAfterFailure;
    };

    FirmwareController(DeviceSession &session, const Texts &texts, Window window);

    // ---- Operations
    // The settings database of the identified device type, or of `deviceType`. Without a
    // match none is chosen.
    void SelectDatabase();
    void SelectDatabase(const QString &deviceType);
    // Identity boxes, upgrade targets, lamps and write buttons, for the identified controller
    // or for `controller` with its settings read or not.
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
    const QList<FirmwareTarget> &targets() const { return m_targets; }
    const ControllerIdentity &targetsController() const { return m_targetsController; }
    // Targets are listed for the controller and no upgrade has taken them since.
    bool upgradeOffered() const { return m_offered; }
    // The chosen database lists a version that may be offered for the controller.
    bool listable() const { return m_listable; }
    // Both parts of an upgrade were sent but the controller has not reported back yet: the
    // next identification tells the result.
    bool upgradeUnconfirmed() const { return !m_awaited.target.isEmpty(); }

private:
    // One run of the button; `retry` marks the run after a failed program-box upgrade.
    void Upgrade(bool retry);
    // Sends `chosen` (or where the batch rules lead); true when the program box is to be
    // awaited for another try.
    bool RunUpgrade(const QString &chosen);
    bool AskYesNo(const UserText &question) const;
    void FillIdentityBoxes(const ControllerIdentity &controller, bool selectPage);
    void EnableFirmwareControls(const ControllerIdentity &controller, bool read, bool listable);
    void SetOffered(bool offered);
    // The result of a failed run for the user: what went wrong, what the controller may now
    // hold, and whether trying again can help.
    QString FailureMessage(const QString &result, FirmwareStage stage, bool retryFollows) const;
    // The controller identified after an upgrade whose result was not known: its firmware
    // tells the result.
    void ConfirmAwaitedUpgrade(const ControllerIdentity &controller);

    DeviceSession &m_session;
    const Texts &m_texts;
    Window m_window;

    QString FDatabasePath;
    QString FDbVersion;
    QString FStatusKey;
    int FUpgradeRuns = 0;
    QList<FirmwareTarget> m_targets;
    ControllerIdentity m_targetsController;
    bool m_offered = false;
    bool m_listable = false;
    // An upgrade sent whole whose controller has not reported back: the controller as it was
    // and the version it was sent.
    struct AwaitedUpgrade {
        ControllerIdentity controller;
        QString target;
    } m_awaited;
};
