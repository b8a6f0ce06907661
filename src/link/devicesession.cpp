#include "link/devicesession.h"

#include "link/blocktransfer.h"
#include "link/polltimer.h"
#include "platform/eventpump.h"
#include "platform/hidcontroller.h"

#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
constexpr quint16 kBoxVendorId = 0x10C4;
constexpr quint16 kBoxProductId = 0x82CD;
// Identifications in a row that read the settings automatically; the next one gives up.
constexpr int kAutoReadTries = 2;
} // namespace

UserText UnopenedBoxNote()
{
    return {"box_unopened", "The program box was found but cannot be opened for reading and writing: install "
                            "dist/70-quendral-program-box.rules and plug the box in again."};
}

UserText OtherControllerNote()
{
    return {"other_controller",
            "Another controller answers than the one whose settings are shown: nothing was "
            "sent to it. It is identified and read now."};
}

UserText UnsupportedNote(const ControllerIdentity &controller)
{
    return {
        "not_supported",
        "This controller (%1, %2, firmware %3) is not among the models this program knows. Help > Database "
        "Update may bring it.",
        {controller.deviceType, controller.hardware, controller.firmware}};
}

UserText LostBeforeRunNote()
{
    return {"request_lost",
            "The controller stopped answering before this could run: nothing was sent to it."};
}

DeviceSession::DeviceSession(DeviceView &view, HidController &hid, PollTimer &timer, QObject *parent)
    : QObject(parent), FView(view), FHid(hid), FTimer(timer), FLink(*this, EventPump::instance())
{
}

DeviceSession::~DeviceSession()
{
    detachDevice();
}

// ---- Operations and the busy discipline

DeviceSession::Operation::Operation(DeviceSession &session, bool stoppable)
    : m_session(session), m_stoppable(stoppable)
{
    m_session.beginOperation(stoppable);
}

DeviceSession::Operation::~Operation()
{
    m_session.FBusy = false;
    if (m_stoppable)
        m_session.FView.setStoppableBusy(false);
    else
        m_session.FView.setBusy(false);
    m_session.endOperation();
}

void DeviceSession::beginOperation(bool stoppable)
{
    FBusy = true;
    if (stoppable)
        FView.setStoppableBusy(true);
    else
        FView.setBusy(true);
}

void DeviceSession::endOperation()
{
    if (FBusy || FPolling)
        return;
    runPendingChange();
    runDeferredRequest();
    FView.idle();
}

bool DeviceSession::DeferUntilIdle(UserRequest kind, std::function<void()> request)
{
    if (!FBusy && !FPolling)
        return false;
    // A second click before the first has run would run the operation twice.
    const bool waiting = std::any_of(FDeferred.cbegin(), FDeferred.cend(),
                                     [kind](const Deferred &d) { return d.kind == kind; });
    if (!waiting)
        FDeferred.append({kind, std::move(request)});
    return true;
}

void DeviceSession::runDeferredRequest()
{
    if (FDeferred.isEmpty() || FDeferredPosted)
        return;
    // Posted behind a pending device change, and so that the pass that ended returns first.
    FDeferredPosted = true;
    QPointer<DeviceSession> self(this);
    FLink.pump().post(0, [self] {
        if (!self)
            return;
        self->FDeferredPosted = false;
        if (self->FBusy || self->FPolling || self->FDeferred.isEmpty())
            return; // runs when that has ended
        const Deferred next = self->FDeferred.takeFirst();
        next.run();
        // A request that found nothing to do started no operation whose end would go on.
        if (self && !self->FBusy && !self->FPolling)
            self->runDeferredRequest();
    });
}

void DeviceSession::runPendingChange()
{
    if (!FChangePending || FChangePosted)
        return;
    // Posted, so the handler that ended the operation returns before the link is reset.
    FChangePosted = true;
    QPointer<DeviceSession> self(this);
    FLink.pump().post(0, [self] {
        if (!self)
            return;
        self->FChangePosted = false;
        if (self->FChangePending)
            self->DeviceChange();
    });
}

bool DeviceSession::DeviceButtonAllowed() const
{
    return !FDemoMode && !FBusy && FConnected && FCommEnabled && FDeviceLamp;
}

void DeviceSession::setDeviceLamp(bool on)
{
    FDeviceLamp = on;
    FView.deviceLamp(on);
}

void DeviceSession::log(const QString &text) const
{
    // One line on standard error per identification and read, so a run against a simulator
    // can be followed from outside.
    std::fprintf(stderr, "quendral: %s\n", qPrintable(text));
}

// ---- Discovery and the poll timer

void DeviceSession::detachDevice()
{
    if (FHidDevice) {
        FHidDevice->setInputHandler({});
        FHidDevice = nullptr;
    }
}

void DeviceSession::DeviceChange()
{
    // Resetting the link under a running operation would let a poll, an identification and a
    // rebuild of the pages run inside its wait.
    if (FBusy || FPolling) {
        FChangePending = true;
        return;
    }
    FChangePending = false;
    detachDevice();
    for (const Box &box : std::as_const(FBoxes))
        FHid.release(box.device);
    ResetConnection();
    FBoxes.clear();
    FSelected = -1;
    for (const HidDeviceInfo &device : FHid.enumerate())
        HidCtlEnumerate(device);
    QStringList names;
    for (const Box &box : std::as_const(FBoxes))
        names << box.name;
    FView.boxesListed(names, FSelected);
    SelectDevice();
}

void DeviceSession::HidCtlEnumerate(const HidDeviceInfo &device)
{
    if (device.vendorId == kBoxVendorId && device.productId == kBoxProductId) {
        if (HidDevice *opened = FHid.checkOut(device)) {
            FBoxes.append({device.productName, opened});
            FSelected = int(FBoxes.size()) - 1; // the last box found stays selected
        }
    }
}

bool DeviceSession::boxSelected() const
{
    return !FBoxes.isEmpty() && FSelected >= 0;
}

void DeviceSession::SelectDevice()
{
    if (FPendingUpgrade.isEmpty())
        FView.closeProgress();
    if (!boxSelected())
        return;
    FHidDevice = FBoxes[FSelected].device;
    if (FHidDevice->isReadWrite()) {
        HidDevice *device = FHidDevice;
        FHidDevice->setInputHandler(
            [this, device](const uint8_t *data, int size) { HidDeviceData(device, data, size); });
    } else {
        // Polled all the same, but no reply can ever arrive.
        FView.message(FView.say(UnopenedBoxNote()), smLog);
    }
    FAutoReadCount = 0;
    FTimer.start();
}

void DeviceSession::ResetConnection()
{
    FTimer.stop();
    FLink.emptySlot();
    FDeviceType.clear();
    FHardwareVersion.clear();
    FFirmwareVersion.clear();
    FMaskValid = false;
    FPolling = false;
    FConnected = false;
    FBusy = false;
    FIdentifyFailLogged = false;
    // An image read from the previous controller is never offered for writing.
    FSettingsRead = false;
    FView.readBlink(false);
    FView.transferBlink(false);
    FDeviceLamp = false;
    FView.linkStatus({});
    FView.linkReset();
}

void DeviceSession::HidDeviceData(HidDevice *device, const uint8_t *data, int size)
{
    // A late payload of a box that is no longer selected is no reply.
    if (device != FHidDevice)
        return;
    slot().store(data, size);
    FLink.pump().wake();
}

void DeviceSession::Timer1Timer()
{
    if (FDemoMode || !boxSelected() || FBusy || FPolling)
        return;
    if (FChangePending) {
        DeviceChange();
        return;
    }
    // The user's requests go before the next pass.
    if (!FDeferred.isEmpty()) {
        runDeferredRequest();
        return;
    }
    if (FReidentify) {
        FReidentify = false;
        FConnected = false;
    }
    PollDevice();
}

void DeviceSession::SetDeviceKind(TDeviceKind kind)
{
    static constexpr FrameBytes frames[] = {{0xA5, 0x5A}, {0xA6, 0x6A}, {0xC3, 0x3C}};
    const FrameBytes f = frames[int(kind)];
    FDeviceKind = kind;
    FFrameStart = f.start;
    FFrameEnd = f.end;
    FReidentify = true;
    FBusy = false;
    FPolling = false;
    FConnected = false;
}

// ---- LinkContext

uint8_t DeviceSession::modeByte() const
{
    if (FAutoRead)
        return 0xFF;
    // Without profiles or a selection: 0xFF.
    const int profile = FRequestedProfile >= 0 ? FRequestedProfile : FView.profileIndex();
    return profile < 0 ? 0xFF : uint8_t(profile);
}

bool DeviceSession::programCardKind() const
{
    return FDeviceKind == TDeviceKind::dkProgramCard;
}

void DeviceSession::transferLamp(bool on)
{
    FView.transferBlink(on);
}

void DeviceSession::showProgress()
{
    FView.showProgress();
}

void DeviceSession::advanceProgress(int bytes)
{
    FView.advanceProgress(bytes);
}

void DeviceSession::setProgress(int value)
{
    FView.setProgress(value);
}

void DeviceSession::recorderBatch(const uint8_t *data, int size)
{
    FView.recorderBatch(data, size);
}

// ---- Operations

DeviceResult DeviceSession::GetInformation(bool keep)
{
    FView.waitCursor(true);
    DeviceResult result = DeviceResult::failed("Error.");
    std::array<uint8_t, kDeviceInfoCapacity> reply{};
    BlockTransfer transfer(FLink);
    if (!transfer.receive(bcGetInformation, reply.data(), int(reply.size()), false)) {
        FView.waitCursor(false);
        return DeviceResult::failed("Get Information Fail.");
    }
    const DeviceInfoReply info = ParseDeviceInfoReply(reply.data(), reply.size());
    const DeviceBlockRule rule = DeviceBlockRuleOf(info.deviceType, info.hardware);
    if (rule.takeAddon)
        FAddonBlock = info.block1;
    if (rule.deviceBlockSource == 1)
        FDeviceBlock = info.block1;
    else if (rule.deviceBlockSource == 2)
        FDeviceBlock = info.block2;
    FMaskValid = rule.maskValid;

    if (keep || (info.deviceType == FDeviceType && info.hardware == FHardwareVersion &&
                 info.firmware == FFirmwareVersion)) {
        result = DeviceResult::done();
    } else {
        result.kind = DeviceResult::Kind::OtherController;
        FConnected = false;
    }
    FDeviceType = info.deviceType;
    FHardwareVersion = info.hardware;
    FFirmwareVersion = info.firmware;
    FLayout = LayoutOfFamily(SettingsFamilyOf(FDeviceType, FHardwareVersion));
    FView.waitCursor(false);
    return result;
}

DeviceResult DeviceSession::readImage()
{
    // Collected aside: the image changes only when the read brought all the family needs.
    std::vector<uint8_t> collected(FSettingsImage.size());
    int received = 0;
    BlockTransfer transfer(FLink);
    if (!transfer.receive(bcReadSettings, collected.data(), int(collected.size()), false, &received))
        return DeviceResult::failed("Get Settings Fail.");
    const int needed = FLayout.blockStart + FLayout.blockLength;
    if (received < needed) {
        // Writing it back would store bytes that were never read.
        log(QStringLiteral("settings read: %1 bytes, %2 needed").arg(received).arg(needed));
        return DeviceResult::failed("Get Settings Fail.");
    }
    std::copy_n(collected.begin(), received, FSettingsImage.begin());
    FControllerImage = FSettingsImage;
    log(QStringLiteral("settings read: %1 bytes, crc %2")
            .arg(received)
            .arg(CalcCrc16(FSettingsImage.data(), size_t(received)), 4, 16, QLatin1Char('0')));
    return DeviceResult::done();
}

DeviceResult DeviceSession::GetSettings()
{
    if (!FDeviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return DeviceResult::failed("USB Error");
    FView.readBlink(true);
    QString code = QStringLiteral("Error.");
    DeviceResult result = DeviceResult::failed(code);
    if (FLink.handshakeReady(code, QStringLiteral("Connect Fail."), QStringLiteral("Return Fail."), 50,
                             BoxLink::HandshakePause::AfterFailedTry,
                             [this] { return busy(); }) == BoxLink::Handshake::Ready)
        result = readImage();
    else
        result.code = code;
    FView.readBlink(false);
    return result;
}

DeviceResult DeviceSession::UpdateSettings()
{
    if (!FDeviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return DeviceResult::failed("USB Error");
    // Pages that were never filled from this controller hold no values of its own to write.
    if (!FSettingsRead)
        return DeviceResult::failed("Update Settings Fail.");
    QString code = QStringLiteral("Error.");
    FView.pagesToSettings(FSettingsImage);
    const int start = FLayout.blockStart;
    const int length = FLayout.blockLength;
    if (start < 0 || length < 0 || start + length > int(FSettingsImage.size()))
        return DeviceResult::failed("Update Settings Fail.");
    if (FLink.handshakeReady(code, QStringLiteral("Connect Fail"), QStringLiteral("Return Fail"), 50,
                             BoxLink::HandshakePause::AfterFailedTry,
                             [this] { return FConnected && busy(); }) != BoxLink::Handshake::Ready)
        return DeviceResult::failed(code);
    if (const DeviceResult confirmed = ConfirmController(); !confirmed.ok())
        return confirmed;
    FView.openProgress(length);
    BlockTransfer transfer(FLink);
    DeviceResult result = DeviceResult::failed("Update Settings Fail.");
    if (transfer.send(bcWriteSettings, FSettingsImage.data() + start, length, 500)) {
        result = DeviceResult::done();
        std::copy_n(FSettingsImage.begin() + start, length, FControllerImage.begin() + start);
    }
    FView.closeProgress();
    return result;
}

DeviceResult DeviceSession::RestoreDefaults()
{
    if (FConnected && !FDeviceLamp)
        return DeviceResult::failed("USB Error");
    // The box first, then its acknowledgement of command 10; no pause between tries.
    QString code;
    const BoxLink::Handshake handshake =
        FLink.handshakeReady(code, QStringLiteral("Connect Fail."), QStringLiteral("Return Fail."), 0,
                             BoxLink::HandshakePause::AfterFailedTry, [this] { return FConnected; });
    if (handshake != BoxLink::Handshake::Ready) {
        if (handshake != BoxLink::Handshake::NotWritten)
            FConnected = false;
        // A controller no longer identified before the first try was sent nothing.
        return DeviceResult::failed(code.isEmpty() ? QStringLiteral("Error.") : code);
    }
    if (const DeviceResult confirmed = ConfirmController(); !confirmed.ok())
        return confirmed;
    DeviceResult result = DeviceResult::done();
    for (int tries = 0; tries < 5 && FConnected; ++tries) {
        if (!FLink.SendCommand(bcRestoreDefaults))
            return DeviceResult::failed("SendCommand Fail.");
        if (FLink.WaitReply(bcAck) != rrExpected) {
            result = DeviceResult::failed("Return Fail.");
            continue;
        }
        FView.openProgress(ProfileReadProgressMax(FHardwareVersion));
        result = GetSettings();
        if (result.ok())
            FView.settingsToPages();
        else
            FView.pagesDisabled();
        FView.closeProgress();
        return result;
    }
    FConnected = false;
    return result;
}

DeviceResult DeviceSession::ConfirmController()
{
    // A box keeps answering while its controller is swapped: the identity is asked again,
    // as before an upgrade, so that one controller's settings never go into another.
    const DeviceResult result = GetInformation(false);
    if (result.kind == DeviceResult::Kind::OtherController) {
        // Nothing read from the one before may go into it.
        FSettingsRead = false;
        log(QStringLiteral("another controller answers: %1 / %2 / %3")
                .arg(FDeviceType, FHardwareVersion, FFirmwareVersion));
    }
    return result;
}

DeviceResult DeviceSession::ReadProfile(int profile)
{
    Operation operation(*this);
    FRequestedProfile = profile;
    FView.openProgress(ProfileReadProgressMax(FHardwareVersion));
    const DeviceResult result = GetSettings(); // the read carries the requested profile
    FRequestedProfile = -1;
    if (result.ok())
        FView.settingsToPages();
    FView.closeProgress();
    return result;
}

bool DeviceSession::ReadRecorder(uint8_t *destination, int capacity)
{
    Operation operation(*this, true);
    struct Reading {
        DeviceSession &s;
        explicit Reading(DeviceSession &session) : s(session) { s.FRecorderReading = true; }
        ~Reading()
        {
            s.FRecorderReading = false;
            s.FStopRequested = false;
        }
    } reading(*this);
    const bool complete = BlockTransfer(FLink).receive(bcReadRecorder, destination, capacity, true);
    // A read the link ended counts the controller as gone. After Stop it is still there: it
    // stays identified, so the next poll pass keeps the user on the page (and finds out if
    // the controller is gone after all).
    if (FStopRequested)
        FConnected = true;
    return complete;
}

void DeviceSession::StopRecorderRead()
{
    if (FRecorderReading)
        FStopRequested = true;
}

void DeviceSession::ForgetController()
{
    FView.linkStatus({});
    setDeviceLamp(false);
    FView.transferLamp(false);
    FDeviceType.clear();
    FHardwareVersion.clear();
    FFirmwareVersion.clear();
    FConnected = false;
}

void DeviceSession::NameDemoModel(const QString &section)
{
    FDeviceType = section;
}

void DeviceSession::SwitchCommunication()
{
    FCommEnabled = !FCommEnabled;
    // The next poll pass writes one disconnect command when switched off.
    FDisconnectSent = 0;
    FView.linkStatus({});
    if (!FCommEnabled) {
        setDeviceLamp(false);
    } else {
        // The next poll identifies the controller anew and reads it again, also after the
        // automatic reads had given up; the write buttons come back with its settings read.
        FBusy = false;
        FConnected = false;
        FPolling = false;
        FAutoReadCount = 0;
    }
    FView.connectSwitched(FCommEnabled);
}

// ---- The poll pass

bool DeviceSession::keepAlive()
{
    EventPump &pump = FLink.pump();
    quint64 began = 0;
    for (int tries = 0; tries < 5; ++tries) {
        if (tries > 0)
            pump.pumpUntil([] { return false; }, began + 150);
        began = pump.tickCount();
        if (!FLink.SendCommand(bcHandshake))
            return false;
        if (FLink.CheckReply(bcReady) == rrExpected)
            return true;
    }
    return false;
}

void DeviceSession::PollDevice()
{
    FPolling = true;
    FView.transferLamp(false);
    bool succeeded = false;

    // Keep-alive, or the one disconnect command while communication is off.
    bool answering = false;
    if (FCommEnabled) {
        answering = keepAlive();
        if (!answering) {
            FConnected = false;
            FView.linkStatus({});
        }
    } else if (FDisconnectSent == 0 && FLink.SendCommand(bcDisconnect)) {
        ++FDisconnectSent;
    }

    if (answering && !FConnected) {
        FBusy = true;
        FView.setBusy(true);
        identify(succeeded);
        FView.setBusy(false);
        FAutoRead = false;
    }

    if (!succeeded && !FConnected) {
        setDeviceLamp(false);
        FView.linkLost();
    }
    FBusy = false;
    FPolling = false;
    endOperation();
}

void DeviceSession::identify(bool &succeeded)
{
    // After a failed read the line says that the settings are read again.
    FView.linkStatus(FAutoReadCount > 0 && FAutoReadCount < kAutoReadTries
                         ? ReadAgainText(FAutoReadCount + 1)
                         : FView.text(QStringLiteral("link_identifying"),
                                      QStringLiteral("Identifying the controller...")));
    const DeviceResult identified = GetInformation(true);
    if (!identified.ok()) {
        // A box plugged in or pulled out cut the request short (the system reports a plug
        // as several changes): the controller is asked again once the boxes are listed anew.
        if (FChangePending)
            return;
        // The box answers but no controller identifies itself: said once, not every pass.
        const QString note = FView.say({"no_identity", "The program box answers, but the controller did not "
                                                       "identify itself. Check its cable and its power."});
        FView.linkStatus(note);
        if (!FIdentifyFailLogged) {
            FView.message(note, smLog);
            log(QStringLiteral("identification failed: %1").arg(identified.code));
        }
        FIdentifyFailLogged = true;
        return;
    }
    FIdentifyFailLogged = false;
    log(QStringLiteral("controller identified: %1 / %2 / %3")
            .arg(FDeviceType, FHardwareVersion, FFirmwareVersion));
    if (!IsSupportedDevice(FDeviceType, FHardwareVersion, FFirmwareVersion)) {
        // Nothing of an earlier controller may stay writable to this one, nor on screen. The
        // state is set before the dialog.
        FConnected = true;
        FSettingsRead = false;
        FAutoRead = false;
        FDeviceLamp = false;
        FView.controllerUnsupported();
        log(QStringLiteral("controller not supported"));
        const QString note = FView.say(UnsupportedNote(Identity()));
        FView.linkStatus(note);
        FView.message(
            FView.text(QStringLiteral("parameter_error"), QStringLiteral("Read ESC Settings Error!")) +
                QLatin1Char('\n') + note,
            smDialog);
        return;
    }
    succeeded = true;
    // The image is zeroed below: it counts as read only once a read fills it.
    FSettingsRead = false;
    FView.controllerSupported();
    FConnected = true;
    setDeviceLamp(true);
    FSettingsImage.fill(0);
    FAutoRead = true;
    if (FDeviceKind == TDeviceKind::dkEsc)
        readAutomatically(succeeded);
    else
        FView.linkStatus({});
}

void DeviceSession::readAutomatically(bool &succeeded)
{
    ++FAutoReadCount;
    if (FAutoReadCount <= kAutoReadTries) {
        FView.openProgress(AutoReadProgressMax(FDeviceType, FHardwareVersion));
        // A slow or failing read takes long: the user sees which try runs.
        FView.progressNote(FView.text(QStringLiteral("read_attempt"), QStringLiteral("Attempt %1 of %2"))
                               .arg(FAutoReadCount)
                               .arg(kAutoReadTries));
        FView.linkStatus(FView
                             .text(QStringLiteral("read_status"),
                                   QStringLiteral("Reading the settings (attempt %1 of %2)..."))
                             .arg(FAutoReadCount)
                             .arg(kAutoReadTries));
        if (FAutoReadCount > 1)
            FView.message(ReadAgainText(FAutoReadCount), smLog);
        const DeviceResult read = GetSettings();
        if (!read.ok()) {
            log(QStringLiteral("automatic settings read failed (%1, pass %2)")
                    .arg(read.code)
                    .arg(FAutoReadCount));
            FConnected = false;
            FSettingsRead = false;
            FView.pagesDisabled();
            setDeviceLamp(true);
            FView.closeProgress();
            // Until the next pass identifies the controller again, the line says why.
            if (FAutoReadCount < kAutoReadTries)
                FView.linkStatus(ReadAgainText(FAutoReadCount + 1));
            succeeded = false;
            return;
        }
        FAutoReadCount = 0;
        FSettingsRead = true;
        FView.linkStatus({});
        FView.settingsRead();
        setDeviceLamp(true);
        FView.closeProgress();
    } else if (FAutoReadCount == kAutoReadTries + 1) {
        // Pages without device values: the zeroed image is not the controller's.
        FSettingsRead = false;
        FView.linkStatus(
            FView.say({"read_gave_up", "The settings could not be read. Check the controller's "
                                       "cable and power, then press Disconnect and Connect to read "
                                       "them again."}));
        FView.message(
            FView.text(QStringLiteral("parameter_error"), QStringLiteral("Read ESC Settings Error!")),
            smDialog);
        FView.settingsNotRead();
    }
}

QString DeviceSession::ReadAgainText(int attempt) const
{
    return FView
        .text(QStringLiteral("read_again"),
              QStringLiteral("The settings could not be read: reading them again (attempt %1 of %2)."))
        .arg(attempt)
        .arg(kAutoReadTries);
}
