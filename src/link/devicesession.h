#pragma once
// The device session: the state of the link to the program box and the attached controller,
// and the device operations on it (discovery, the poll pass and identification, reading,
// writing and restoring settings, the connect switch, the firmware upgrade, the recorder
// read). Plain code over the HID controller, the poll timer and the event pump; it reports
// through a DeviceView. Its state is read through the accessors and changed only by its
// operations.
//
// Busy discipline: while an operation runs (FBusy or FPolling), device changes wait until it
// has ended; the running transfer sees the link as lost and stops at its next pass.
#include "link/boxlink.h"
#include "link/deviceidentity.h"
#include "link/deviceresult.h"
#include "link/deviceview.h"
#include "link/settingslayout.h"
#include "platform/usertext.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

enum class FirmwareStage;
class EventPump;
class HidController;
class HidDevice;
class PollTimer;
struct HidDeviceInfo;

class DeviceSession final : public QObject, private LinkContext
{
public:
    DeviceSession(DeviceView &view, HidController &hid, PollTimer &timer, QObject *parent = nullptr);
    ~DeviceSession() override;

    // A device operation: FBusy set and the view busy for its length, both undone on every way
    // out; a device change or a user's request that came meanwhile runs once it has ended.
    class Operation
    {
    public:
        explicit Operation(DeviceSession &session) : Operation(session, false) {}
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        friend class DeviceSession;
        // A stoppable operation leaves the view usable for its stop control alone.
        Operation(DeviceSession &session, bool stoppable);

        DeviceSession &m_session;
        bool m_stoppable;
    };

    // ---- Discovery and the poll timer
    // Rescans the boxes (deferred while an operation runs).
    void DeviceChange();
    void ResetConnection();
    // One tick of the poll timer.
    void Timer1Timer();
    // The device kind changed: its frame bytes, and the next tick identifies anew.
    void SetDeviceKind(TDeviceKind kind);
    // The device the user serves, chosen in the Device menu.
    TDeviceKind deviceKind() const { return FDeviceKind; }

    // ---- Operations; each tells what became of it
    void PollDevice();
    // The controller's identity (command 7). With `keep` clear the identity must be the one
    // identified before: another one is an OtherController result and leaves the link to
    // identify it anew.
    DeviceResult GetInformation(bool keep);
    DeviceResult GetSettings();
    // Has the view copy the pages into the image, then writes the family's write window to
    // the controller the image was read from (its identity is confirmed first).
    DeviceResult UpdateSettings();
    // Command 10 to the controller identified (confirmed first), then the image read again
    // and shown on the pages.
    DeviceResult RestoreDefaults();
    // The connect switch.
    void SwitchCommunication();
    // A read of profile `profile` as its own operation: on success the pages show its values.
    DeviceResult ReadProfile(int profile);
    // Upgrades the identified controller to `version` (the database's own version text) from
    // the settings database `databasePath`: identity checked again, the image prepared and
    // checked whole before anything is sent, then both parts with the progress window. The
    // caller holds the operation. Success means the controller came back with the identity
    // it had and reporting `version`.
    struct FirmwareOutcome;
    FirmwareOutcome RunFirmwareUpgrade(const QString &version, const QString &databasePath);
    // The recorder's records (command 14), at most `capacity` bytes into `destination`, each
    // batch shown through the view as it arrives. An operation of its own that the user can
    // end with StopRecorderRead; true when the box sent all it holds.
    bool ReadRecorder(uint8_t *destination, int capacity);
    // Ends a running recorder read at its next pass. The controller stays identified: it is
    // still there, and the next poll finds out if it is not.
    void StopRecorderRead();

    // ---- The upgrade of the firmware page and its retry in the program-box kind
    // The user's upgrade to the list entry whose database version is `entry` begins: it is
    // pending until it ends.
    void BeginUpgrade(const QString &entry);
    // The upgrade ended: nothing is pending any more.
    void ForgetPendingUpgrade();
    // After a failed upgrade the program box restarts into its loader: waits until it takes
    // a handshake again, at most 5 s, with the view busy (the link itself stays free, so the
    // poll can identify the box meanwhile). True when it does; otherwise (also when
    // `cancelled` comes to hold) the pending upgrade is forgotten.
    bool AwaitProgramBox(const std::function<bool()> &cancelled = {});

    // ---- Demonstration pages
    // The identified controller is forgotten (identity cleared, lamps dark); the poll
    // identifies it anew once demo mode ends.
    void ForgetController();
    // The pages show the model of `section` without a controller: the section stands as the
    // device type.
    void NameDemoModel(const QString &section);
    // Demo mode: the pages show a demonstration model; no controller is polled and the write,
    // restore and upgrade buttons do nothing.
    void SetDemoMode(bool on) { FDemoMode = on; }
    bool demoMode() const { return FDemoMode; }

    // The device operations a user asks for with a click or a choice.
    enum class UserRequest { WriteSettings, RestoreDefaults, ReadProfile, UpgradeFirmware, ReadRecorder };
    // A user's request made while a poll pass or an operation holds the link: kept, and run
    // once that has ended, so it neither gets lost nor runs inside the other's wait. Requests
    // run in the order they were made; a request of a kind already waiting joins it (a second
    // click of the same button runs it once). Returns true when the request was kept (the
    // caller returns); false when the link is free and the caller goes on now.
    bool DeferUntilIdle(UserRequest kind, std::function<void()> request);

    // The write, restore and upgrade buttons run only outside demo mode, when idle, with
    // communication on and a supported controller identified.
    bool DeviceButtonAllowed() const;

    // ---- State
    HidDevice *device() const override { return FHidDevice; }
    FrameBytes frame() const override { return {FFrameStart, FFrameEnd}; }
    // The controller answers and was identified.
    bool connected() const override { return FConnected; }
    // An operation holds the link.
    bool isBusy() const { return FBusy; }
    // A poll pass runs.
    bool polling() const { return FPolling; }
    // The automatic settings read of an identification runs.
    bool autoRead() const { return FAutoRead; }
    // Identifications in a row whose automatic read failed.
    int autoReadCount() const { return FAutoReadCount; }
    // The next tick identifies the controller anew.
    bool reidentify() const { return FReidentify; }
    // The image holds the identified controller's settings.
    bool settingsRead() const { return FSettingsRead; }
    // The connect switch is on.
    bool commEnabled() const { return FCommEnabled; }
    // Disconnect commands written since communication was switched off.
    int disconnectSent() const { return FDisconnectSent; }
    bool maskValid() const { return FMaskValid; }
    QString deviceType() const override { return FDeviceType; }
    QString hardwareVersion() const { return FHardwareVersion; }
    QString firmwareVersion() const { return FFirmwareVersion; }
    ControllerIdentity Identity() const { return {FDeviceType, FHardwareVersion, FFirmwareVersion}; }
    const std::array<uint8_t, kSettingsImageSize> &settingsImage() const { return FSettingsImage; }
    TSettingsLayout layout() const { return FLayout; }
    const DeviceBlock &addonBlock() const { return FAddonBlock; }
    const DeviceBlock &deviceBlock() const { return FDeviceBlock; }
    // The controller's device block offers the RPM chart (its byte 5 is 1).
    bool offersRpmChart() const { return FDeviceBlock[5] == 1; }
    // The database version a failed program-box upgrade goes on with; empty: none pending.
    const QString &pendingUpgrade() const { return FPendingUpgrade; }
    // The controller's image as the last read brought it or the last write left it.
    const std::array<uint8_t, kSettingsImageSize> &controllerImage() const { return FControllerImage; }
    // A supported controller is identified (the device lamp is lit).
    bool deviceLampOn() const { return FDeviceLamp; }
    // A device change waits for the running operation.
    bool deviceChangePending() const { return FChangePending; }
    // Mode byte of commands 9 and 10.
    uint8_t modeByte() const override;

private:
    struct Box {
        QString name;
        HidDevice *device = nullptr;
    };

    // LinkContext
    bool boxSelected() const override;
    ReceiveSlot slot() override { return {&FRxBuffer, &FRxSize, &FRxAvailable}; }
    void setConnected(bool on) override { FConnected = on; }
    // A pending device change or the user's stop ends a running transfer at its next pass.
    bool busy() const override { return FBusy && !FChangePending && !FStopRequested; }
    bool programCardKind() const override;
    void transferLamp(bool on) override;
    void showProgress() override;
    void advanceProgress(int bytes) override;
    void setProgress(int value) override;
    void recorderBatch(const uint8_t *data, int size) override;

    void setDeviceLamp(bool on);
    // Data handler of the selected box: the payload after the report id.
    void HidDeviceData(HidDevice *device, const uint8_t *data, int size);
    // Reads the image with command 9; a read shorter than the family's write window fails.
    DeviceResult readImage();
    bool keepAlive();
    void identify(bool &succeeded);
    void readAutomatically(bool &succeeded);
    // "The settings could not be read: reading them again (attempt n of 2)."
    QString ReadAgainText(int attempt) const;
    void beginOperation(bool stoppable);
    void endOperation();
    void runPendingChange();
    void runDeferredRequest();
    // Before a write: the controller that answers is the one identified.
    DeviceResult ConfirmController();
    // After the upgrade: the controller's return, and whether it is the one upgraded and runs
    // `version` (the identity that answered in *reported).
    DeviceResult ConfirmFirmware(const QString &version, ControllerIdentity *reported);
    void detachDevice();
    // The steps of DeviceChange, after it has detached the old box and reset the link: a box
    // found by the scan is checked out, then the last one found is attached and polled.
    void HidCtlEnumerate(const HidDeviceInfo &device);
    void SelectDevice();
    void log(const QString &text) const;

    // ---- State, under the names the program uses
    HidDevice *FHidDevice = nullptr;
    TDeviceKind FDeviceKind = TDeviceKind::dkEsc;
    bool FDemoMode = false;
    uint8_t FFrameStart = 0xA5;
    uint8_t FFrameEnd = 0x5A;
    QString FDeviceType;
    QString FHardwareVersion;
    QString FFirmwareVersion;
    bool FConnected = false;
    bool FPolling = false;
    bool FAutoRead = false;
    int32_t FAutoReadCount = 0;
    bool FReidentify = false;
    bool FSettingsRead = false;
    bool FBusy = false;
    bool FCommEnabled = true;
    int32_t FDisconnectSent = 0;
    bool FMaskValid = false;
    std::array<uint8_t, kSettingsImageSize> FSettingsImage{};
    TSettingsLayout FLayout;
    std::array<uint8_t, kRxSlotSize> FRxBuffer{};
    uint16_t FRxSize = 0;
    int32_t FRxAvailable = 0;
    DeviceBlock FAddonBlock{};
    DeviceBlock FDeviceBlock{};
    QString FPendingUpgrade;

    DeviceView &FView;
    HidController &FHid;
    PollTimer &FTimer;
    BoxLink FLink;
    QList<Box> FBoxes;
    int FSelected = -1;
    bool FDeviceLamp = false;
    bool FChangePending = false;
    bool FChangePosted = false;
    struct Deferred {
        UserRequest kind;
        std::function<void()> run;
    };
    QList<Deferred> FDeferred;
    bool FDeferredPosted = false;
    // The profile a profile read asks for; -1: the one the pages hold.
    int FRequestedProfile = -1;
    // A recorder read runs; the user stopped it.
    bool FRecorderReading = false;
    bool FStopRequested = false;
    // An identification that failed is logged once, until one succeeds again.
    bool FIdentifyFailLogged = false;
    std::array<uint8_t, kSettingsImageSize> FControllerImage{};
};

// What an upgrade came to: its result, how far the firmware reached the controller, and the
// controller that answered afterwards (empty when none did).
struct DeviceSession::FirmwareOutcome {
    DeviceResult result;
    FirmwareStage stage{};
    ControllerIdentity reported;
};

// What the message log says while the selected box cannot be opened for reading and writing.
UserText UnopenedBoxNote();
// Said after an operation that found another controller behind the box than the one
// identified: nothing was sent to it.
UserText OtherControllerNote();
// Said for a user's request that waited for a poll pass which lost the controller: it could
// not run, and nothing was sent.
UserText LostBeforeRunNote();
// Said of an identified controller this program has no model for.
UserText UnsupportedNote(const ControllerIdentity &controller);
