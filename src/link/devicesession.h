#pragma once
// The device session: the state of the link to the program box and the attached controller,
// and the device operations on it (discovery, the poll pass and identification, reading,
// writing and restoring settings, the connect switch). Plain code over the HID controller,
// the poll timer and the event pump; it reports through a DeviceView.
//
// Busy discipline: while an operation runs (FBusy or FPolling), device changes wait until it
// has ended; the running transfer sees the link as lost and stops at its next pass.
#include "link/boxlink.h"
#include "link/deviceidentity.h"
#include "link/deviceview.h"
#include "link/settingslayout.h"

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

class DeviceSession final : public QObject, public LinkContext
{
public:
    static constexpr quint16 kBoxVendorId = 0x10C4;
    static constexpr quint16 kBoxProductId = 0x82CD;

    DeviceSession(DeviceView &view, HidController &hid, PollTimer &timer, QObject *parent = nullptr);
    ~DeviceSession() override;

    // A device operation: FBusy set and the view busy for its length, both undone on every way
    // out; a device change that came meanwhile runs once it has ended.
    class Operation
    {
    public:
        explicit Operation(DeviceSession &session);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        DeviceSession &m_session;
    };

    // ---- Discovery and the poll timer
    // Rescans the boxes (deferred while an operation runs).
    void DeviceChange();
    void ResetConnection();
    // One tick of the poll timer.
    void Timer1Timer();
    // The device kind changed: its frame bytes, and the next tick identifies anew.
    void SetDeviceKind(TDeviceKind kind);

    // ---- Operations; each returns its result text, empty on success
    void PollDevice();
    QString GetInformation(bool keep);
    QString GetSettings();
    // Copies the pages into the image and writes the family's write window.
    QString UpdateSettings();
    // Command 10, then the image read again and shown on the pages.
    QString RestoreDefaults();
    // The connect switch.
    void SwitchCommunication();
    // A profile read as its own operation: on success the pages show the profile's values.
    QString ReadProfile();
    // Upgrades the identified controller to `version` (the database's own version text) from
    // the settings database `databasePath`: identity checked again, the image prepared and
    // checked whole before anything is sent, then both parts with the progress window. The
    // caller holds the operation. Success means the controller came back reporting `version`.
    // *stage tells how far the firmware reached the controller.
    QString RunFirmwareUpgrade(const QString &version, const QString &databasePath,
                               FirmwareStage *stage = nullptr);

    // A user's request for a device operation (a button, a profile choice) made while a poll
    // pass or an operation holds the link: kept, and run once that has ended, so it neither
    // gets lost nor runs inside the other's wait. A request made while one is waiting is
    // dropped. Returns true when the request was kept (the caller returns); false when the
    // link is free and the caller goes on now.
    bool DeferUntilIdle(std::function<void()> request);
    // The controller's image as the last read brought it or the last write left it.
    const std::array<uint8_t, kSettingsImageSize> &controllerImage() const { return m_controllerImage; }

    // The write and restore buttons run only outside demo mode, when idle and identified.
    bool DeviceButtonAllowed() const;
    // A supported controller is identified (the device lamp is lit).
    bool deviceLampOn() const { return m_deviceLamp; }
    void setDeviceLamp(bool on);
    // A device change waits for the running operation.
    bool deviceChangePending() const { return m_changePending; }

    // Data handler of the selected box: the payload after the report id.
    void HidDeviceData(HidDevice *device, const uint8_t *data, int size);
    // The link the operations run over (firmware transfer and recorder reads build on it).
    BoxLink &link() { return m_link; }

    // LinkContext
    bool boxSelected() const override;
    HidDevice *device() const override { return FHidDevice; }
    FrameBytes frame() const override { return {FFrameStart, FFrameEnd}; }
    ReceiveSlot slot() override { return {&FRxBuffer, &FRxSize, &FRxAvailable}; }
    bool connected() const override { return FConnected; }
    void setConnected(bool connected) override { FConnected = connected; }
    // A pending device change ends a running transfer at its next pass.
    bool busy() const override { return FBusy && !m_changePending; }
    QString deviceType() const override { return FDeviceType; }
    uint8_t modeByte() const override;
    bool programCardKind() const override;
    void transferLamp(bool on) override;
    void showProgress() override;
    void advanceProgress(int bytes) override;
    void setProgress(int value) override;
    void recorderBatch(const uint8_t *data, int size) override;

    // ---- State, under the names the program uses
    HidDevice *FHidDevice = nullptr;
    uint8_t FFrameStart = 0xA5;
    uint8_t FFrameEnd = 0x5A;
    QString FDeviceType;
    QString FHardwareVersion;
    QString FFirmwareVersion;
    ControllerIdentity Identity() const { return {FDeviceType, FHardwareVersion, FFirmwareVersion}; }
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
    // The version a failed program-box upgrade goes on with; empty: none pending.
    QString FPendingUpgrade;

private:
    struct Box {
        QString name;
        HidDevice *device = nullptr;
    };

    // Reads the image with command 9; a read shorter than the family's write window fails.
    QString readImage();
    bool keepAlive();
    void identify(bool &succeeded);
    void autoRead(bool &succeeded);
    void endOperation();
    void runPendingChange();
    void runDeferredRequest();
    // After the upgrade: the controller's return and the version it reports.
    QString ConfirmFirmware(const QString &version);
    void detachDevice();
    // The steps of DeviceChange, after it has detached the old box and reset the link: a box
    // found by the scan is checked out, then the last one found is attached and polled.
    void HidCtlEnumerate(const HidDeviceInfo &device);
    void SelectDevice();
    void log(const QString &text) const;

    DeviceView &m_view;
    HidController &m_hid;
    PollTimer &m_timer;
    BoxLink m_link;
    QList<Box> m_boxes;
    int m_selected = -1;
    bool m_deviceLamp = false;
    bool m_changePending = false;
    bool m_changePosted = false;
    std::function<void()> m_deferred;
    bool m_deferredPosted = false;
    // An identification that failed is logged once, until one succeeds again.
    bool m_identifyFailLogged = false;
    std::array<uint8_t, kSettingsImageSize> m_controllerImage{};
};

// What the message log says while the selected box cannot be opened for reading and writing.
QString UnopenedBoxNote();
