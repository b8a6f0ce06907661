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

DeviceSession::DeviceSession(DeviceView &view, HidController &hid, PollTimer &timer, QObject *parent)
    : QObject(parent), m_view(view), m_hid(hid), m_timer(timer), m_link(*this, EventPump::instance())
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
        m_session.m_view.setStoppableBusy(false);
    else
        m_session.m_view.setBusy(false);
    m_session.endOperation();
}

void DeviceSession::beginOperation(bool stoppable)
{
    FBusy = true;
    if (stoppable)
        m_view.setStoppableBusy(true);
    else
        m_view.setBusy(true);
}

void DeviceSession::endOperation()
{
    if (FBusy || FPolling)
        return;
    runPendingChange();
    runDeferredRequest();
    m_view.idle();
}

bool DeviceSession::DeferUntilIdle(UserRequest kind, std::function<void()> request)
{
    if (!FBusy && !FPolling)
        return false;
    // A second click before the first has run would run the operation twice.
    const bool waiting = std::any_of(m_deferred.cbegin(), m_deferred.cend(),
                                     [kind](const Deferred &d) { return d.kind == kind; });
    if (!waiting)
        m_deferred.append({kind, std::move(request)});
    return true;
}

QList<DeviceSession::UserRequest> DeviceSession::waitingRequests() const
{
    QList<UserRequest> kinds;
    for (const Deferred &d : m_deferred)
        kinds << d.kind;
    return kinds;
}

void DeviceSession::runDeferredRequest()
{
    if (m_deferred.isEmpty() || m_deferredPosted)
        return;
    // Posted behind a pending device change, and so that the pass that ended returns first.
    m_deferredPosted = true;
    QPointer<DeviceSession> self(this);
    m_link.pump().post(0, [self] {
        if (!self)
            return;
        self->m_deferredPosted = false;
        if (self->FBusy || self->FPolling || self->m_deferred.isEmpty())
            return; // runs when that has ended
        const Deferred next = self->m_deferred.takeFirst();
        next.run();
        // A request that found nothing to do started no operation whose end would go on.
        if (self && !self->FBusy && !self->FPolling)
            self->runDeferredRequest();
    });
}

void DeviceSession::runPendingChange()
{
    if (!m_changePending || m_changePosted)
        return;
    // Posted, so the handler that ended the operation returns before the link is reset.
    m_changePosted = true;
    QPointer<DeviceSession> self(this);
    m_link.pump().post(0, [self] {
        if (!self)
            return;
        self->m_changePosted = false;
        if (self->m_changePending)
            self->DeviceChange();
    });
}

bool DeviceSession::DeviceButtonAllowed() const
{
    return !FDemoMode && !FBusy && FConnected && FCommEnabled && m_deviceLamp;
}

void DeviceSession::setDeviceLamp(bool on)
{
    m_deviceLamp = on;
    m_view.deviceLamp(on);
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
        m_changePending = true;
        return;
    }
    m_changePending = false;
    detachDevice();
    for (const Box &box : std::as_const(m_boxes))
        m_hid.release(box.device);
    ResetConnection();
    m_boxes.clear();
    m_selected = -1;
    for (const HidDeviceInfo &device : m_hid.enumerate())
        HidCtlEnumerate(device);
    QStringList names;
    for (const Box &box : std::as_const(m_boxes))
        names << box.name;
    m_view.boxesListed(names, m_selected);
    SelectDevice();
}

void DeviceSession::HidCtlEnumerate(const HidDeviceInfo &device)
{
    if (device.vendorId == kBoxVendorId && device.productId == kBoxProductId) {
        if (HidDevice *opened = m_hid.checkOut(device)) {
            m_boxes.append({device.productName, opened});
            m_selected = int(m_boxes.size()) - 1; // the last box found stays selected
        }
    }
}

bool DeviceSession::boxSelected() const
{
    return !m_boxes.isEmpty() && m_selected >= 0;
}

void DeviceSession::SelectDevice()
{
    if (FPendingUpgrade.isEmpty())
        m_view.closeProgress();
    if (!boxSelected())
        return;
    FHidDevice = m_boxes[m_selected].device;
    if (FHidDevice->isReadWrite()) {
        HidDevice *device = FHidDevice;
        FHidDevice->setInputHandler(
            [this, device](const uint8_t *data, int size) { HidDeviceData(device, data, size); });
    } else {
        // Polled all the same, but no reply can ever arrive.
        m_view.message(m_view.say(UnopenedBoxNote()), smLog);
    }
    FAutoReadCount = 0;
    m_timer.start();
}

void DeviceSession::ResetConnection()
{
    m_timer.stop();
    m_link.emptySlot();
    FDeviceType.clear();
    FHardwareVersion.clear();
    FFirmwareVersion.clear();
    FMaskValid = false;
    FPolling = false;
    FConnected = false;
    FBusy = false;
    m_identifyFailLogged = false;
    // An image read from the previous controller is never offered for writing.
    FSettingsRead = false;
    m_view.readBlink(false);
    m_view.transferBlink(false);
    m_deviceLamp = false;
    m_view.linkReset();
}

void DeviceSession::HidDeviceData(HidDevice *device, const uint8_t *data, int size)
{
    // A late payload of a box that is no longer selected is no reply.
    if (device != FHidDevice)
        return;
    slot().store(data, size);
    m_link.pump().wake();
}

void DeviceSession::Timer1Timer()
{
    if (FDemoMode || !boxSelected() || FBusy || FPolling)
        return;
    if (m_changePending) {
        DeviceChange();
        return;
    }
    // The user's requests go before the next pass.
    if (!m_deferred.isEmpty()) {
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
    const int profile = m_requestedProfile >= 0 ? m_requestedProfile : m_view.profileIndex();
    return profile < 0 ? 0xFF : uint8_t(profile);
}

bool DeviceSession::programCardKind() const
{
    return FDeviceKind == TDeviceKind::dkProgramCard;
}

void DeviceSession::transferLamp(bool on)
{
    m_view.transferBlink(on);
}

void DeviceSession::showProgress()
{
    m_view.showProgress();
}

void DeviceSession::advanceProgress(int bytes)
{
    m_view.advanceProgress(bytes);
}

void DeviceSession::setProgress(int value)
{
    m_view.setProgress(value);
}

void DeviceSession::recorderBatch(const uint8_t *data, int size)
{
    m_view.recorderBatch(data, size);
}

// ---- Operations

QString DeviceSession::GetInformation(bool keep)
{
    m_view.waitCursor(true);
    QString result = QStringLiteral("Error.");
    std::array<uint8_t, kDeviceInfoCapacity> reply{};
    BlockTransfer transfer(m_link);
    if (!transfer.receive(bcGetInformation, reply.data(), int(reply.size()), false)) {
        m_view.waitCursor(false);
        return QStringLiteral("Get Information Fail.");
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
                 info.firmware == FFirmwareVersion))
        result.clear();
    else
        FConnected = false;
    FDeviceType = info.deviceType;
    FHardwareVersion = info.hardware;
    FFirmwareVersion = info.firmware;
    FLayout = LayoutOfFamily(SettingsFamilyOf(FDeviceType, FHardwareVersion));
    m_view.waitCursor(false);
    return result;
}

QString DeviceSession::readImage()
{
    // Collected aside: the image changes only when the read brought all the family needs.
    std::vector<uint8_t> collected(FSettingsImage.size());
    int received = 0;
    BlockTransfer transfer(m_link);
    if (!transfer.receive(bcReadSettings, collected.data(), int(collected.size()), false, &received))
        return QStringLiteral("Get Settings Fail.");
    const int needed = FLayout.blockStart + FLayout.blockLength;
    if (received < needed) {
        // Writing it back would store bytes that were never read.
        log(QStringLiteral("settings read: %1 bytes, %2 needed").arg(received).arg(needed));
        return QStringLiteral("Get Settings Fail.");
    }
    std::copy_n(collected.begin(), received, FSettingsImage.begin());
    m_controllerImage = FSettingsImage;
    log(QStringLiteral("settings read: %1 bytes, crc %2")
            .arg(received)
            .arg(CalcCrc16(FSettingsImage.data(), size_t(received)), 4, 16, QLatin1Char('0')));
    return {};
}

QString DeviceSession::GetSettings()
{
    if (!m_deviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return QStringLiteral("USB Error");
    m_view.readBlink(true);
    QString result = QStringLiteral("Error.");
    if (m_link.handshakeReady(result, QStringLiteral("Connect Fail."), QStringLiteral("Return Fail."), 50,
                              BoxLink::HandshakePause::AfterFailedTry, [this] { return busy(); }))
        result = readImage();
    m_view.readBlink(false);
    return result;
}

QString DeviceSession::UpdateSettings()
{
    if (!m_deviceLamp || FDeviceType.isEmpty() || FHardwareVersion.isEmpty())
        return QStringLiteral("USB Error");
    // Pages that were never filled from this controller hold no values of its own to write.
    if (!FSettingsRead)
        return QStringLiteral("Update Settings Fail.");
    QString result = QStringLiteral("Error.");
    m_view.pagesToSettings(FSettingsImage);
    const int start = FLayout.blockStart;
    const int length = FLayout.blockLength;
    if (start < 0 || length < 0 || start + length > int(FSettingsImage.size()))
        return QStringLiteral("Update Settings Fail.");
    if (!m_link.handshakeReady(result, QStringLiteral("Connect Fail"), QStringLiteral("Return Fail"), 50,
                               BoxLink::HandshakePause::AfterFailedTry,
                               [this] { return FConnected && busy(); }))
        return result;
    if (const QString other = ConfirmController(); !other.isEmpty())
        return other;
    m_view.openProgress(length);
    BlockTransfer transfer(m_link);
    if (transfer.send(bcWriteSettings, FSettingsImage.data() + start, length, 500)) {
        result.clear();
        std::copy_n(FSettingsImage.begin() + start, length, m_controllerImage.begin() + start);
    } else {
        result = QStringLiteral("Update Settings Fail.");
    }
    m_view.closeProgress();
    return result;
}

QString DeviceSession::RestoreDefaults()
{
    QString result;
    if (FConnected && !m_deviceLamp)
        return QStringLiteral("USB Error");
    // The box first, then its acknowledgement of command 10; no pause between tries.
    if (!m_link.handshakeReady(result, QStringLiteral("Connect Fail."), QStringLiteral("Return Fail."), 0,
                               BoxLink::HandshakePause::AfterFailedTry, [this] { return FConnected; })) {
        if (result != QLatin1String("Connect Fail."))
            FConnected = false;
        return result;
    }
    if (const QString other = ConfirmController(); !other.isEmpty())
        return other;
    for (int tries = 0; tries < 5 && FConnected; ++tries) {
        if (!m_link.SendCommand(bcRestoreDefaults))
            return QStringLiteral("SendCommand Fail.");
        if (m_link.WaitReply(bcAck) != rrExpected) {
            result = QStringLiteral("Return Fail.");
            continue;
        }
        m_view.openProgress(ProfileReadProgressMax(FHardwareVersion));
        result = GetSettings();
        if (result.isEmpty())
            m_view.settingsToPages();
        else
            m_view.pagesDisabled();
        m_view.closeProgress();
        return result;
    }
    FConnected = false;
    return result;
}

QString DeviceSession::ConfirmController()
{
    // A box keeps answering while its controller is swapped: the identity is asked again,
    // as before an upgrade, so that one controller's settings never go into another.
    const QString result = GetInformation(false);
    if (result.isEmpty())
        return result;
    if (result == QLatin1String("Error.")) {
        // Another controller answered: nothing read from the one before may go into it.
        FSettingsRead = false;
        log(QStringLiteral("another controller answers: %1 / %2 / %3")
                .arg(FDeviceType, FHardwareVersion, FFirmwareVersion));
        return QString::fromLatin1(kOtherController);
    }
    return result;
}

QString DeviceSession::ReadProfile(int profile)
{
    Operation operation(*this);
    m_requestedProfile = profile;
    m_view.openProgress(ProfileReadProgressMax(FHardwareVersion));
    const QString result = GetSettings(); // the read carries the requested profile
    m_requestedProfile = -1;
    if (result.isEmpty())
        m_view.settingsToPages();
    m_view.closeProgress();
    return result;
}

bool DeviceSession::ReadRecorder(uint8_t *destination, int capacity)
{
    Operation operation(*this, true);
    struct Reading {
        DeviceSession &s;
        explicit Reading(DeviceSession &session) : s(session) { s.m_recorderReading = true; }
        ~Reading()
        {
            s.m_recorderReading = false;
            s.m_stopRequested = false;
        }
    } reading(*this);
    const bool complete = BlockTransfer(m_link).receive(bcReadRecorder, destination, capacity, true);
    // A read the link ended counts the controller as gone. After Stop it is still there: it
    // stays identified, so the next poll pass keeps the user on the page (and finds out if
    // the controller is gone after all).
    if (m_stopRequested)
        FConnected = true;
    return complete;
}

void DeviceSession::StopRecorderRead()
{
    if (m_recorderReading)
        m_stopRequested = true;
}

void DeviceSession::ForgetController()
{
    setDeviceLamp(false);
    m_view.transferLamp(false);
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
    m_view.connectSwitched(FCommEnabled);
}

// ---- The poll pass

bool DeviceSession::keepAlive()
{
    EventPump &pump = m_link.pump();
    quint64 began = 0;
    for (int tries = 0; tries < 5; ++tries) {
        if (tries > 0)
            pump.pumpUntil([] { return false; }, began + 150);
        began = pump.tickCount();
        if (!m_link.SendCommand(bcHandshake))
            return false;
        if (m_link.CheckReply(bcReady) == rrExpected)
            return true;
    }
    return false;
}

void DeviceSession::PollDevice()
{
    FPolling = true;
    m_view.transferLamp(false);
    bool succeeded = false;

    // Keep-alive, or the one disconnect command while communication is off.
    bool answering = false;
    if (FCommEnabled) {
        answering = keepAlive();
        if (!answering)
            FConnected = false;
    } else if (FDisconnectSent == 0 && m_link.SendCommand(bcDisconnect)) {
        ++FDisconnectSent;
    }

    if (answering && !FConnected) {
        FBusy = true;
        m_view.setBusy(true);
        identify(succeeded);
        m_view.setBusy(false);
        FAutoRead = false;
    }

    if (!succeeded && !FConnected) {
        setDeviceLamp(false);
        m_view.linkLost();
    }
    FBusy = false;
    FPolling = false;
    endOperation();
}

void DeviceSession::identify(bool &succeeded)
{
    const QString error = GetInformation(true);
    if (!error.isEmpty()) {
        // The box answers but no controller identifies itself: said once, not every pass.
        if (!m_identifyFailLogged)
            m_view.message(m_view.say({"no_identity",
                                       "The program box answers, but the controller did not identify itself "
                                       "(%1). Check its cable and its power.",
                                       {error}}),
                           smLog);
        m_identifyFailLogged = true;
        return;
    }
    m_identifyFailLogged = false;
    log(QStringLiteral("controller identified: %1 / %2 / %3")
            .arg(FDeviceType, FHardwareVersion, FFirmwareVersion));
    if (!IsSupportedDevice(FDeviceType, FHardwareVersion, FFirmwareVersion)) {
        // Nothing of an earlier controller may stay writable to this one. The state is set
        // before the dialog.
        FConnected = true;
        FSettingsRead = false;
        FAutoRead = false;
        m_deviceLamp = false;
        m_view.deviceControlsOff();
        log(QStringLiteral("controller not supported"));
        m_view.message(
            m_view.text(QStringLiteral("parameter_error"), QStringLiteral("Read ESC Settings Error!")),
            smDialog);
        return;
    }
    succeeded = true;
    // The image is zeroed below: it counts as read only once a read fills it.
    FSettingsRead = false;
    m_view.controllerSupported();
    FConnected = true;
    setDeviceLamp(true);
    FSettingsImage.fill(0);
    FAutoRead = true;
    if (FDeviceKind == TDeviceKind::dkEsc)
        readAutomatically(succeeded);
}

void DeviceSession::readAutomatically(bool &succeeded)
{
    ++FAutoReadCount;
    if (FAutoReadCount <= kAutoReadTries) {
        m_view.openProgress(AutoReadProgressMax(FDeviceType, FHardwareVersion));
        // A slow or failing read takes long: the user sees which try runs.
        const QString attempt =
            m_view.text(QStringLiteral("read_attempt"), QStringLiteral("Attempt %1 of %2"))
                .arg(FAutoReadCount)
                .arg(kAutoReadTries);
        m_view.progressNote(attempt);
        if (FAutoReadCount > 1)
            m_view.message(m_view
                               .text(QStringLiteral("read_again"),
                                     QStringLiteral("The settings could not be read: reading them again "
                                                    "(attempt %1 of %2)."))
                               .arg(FAutoReadCount)
                               .arg(kAutoReadTries),
                           smLog);
        const QString read = GetSettings();
        if (!read.isEmpty()) {
            log(QStringLiteral("automatic settings read failed (%1, pass %2)").arg(read).arg(FAutoReadCount));
            FConnected = false;
            FSettingsRead = false;
            m_view.pagesDisabled();
            setDeviceLamp(true);
            m_view.closeProgress();
            succeeded = false;
            return;
        }
        FAutoReadCount = 0;
        FSettingsRead = true;
        m_view.settingsRead();
        setDeviceLamp(true);
        m_view.closeProgress();
    } else if (FAutoReadCount == kAutoReadTries + 1) {
        // Pages without device values: the zeroed image is not the controller's.
        FSettingsRead = false;
        m_view.message(
            m_view.text(QStringLiteral("parameter_error"), QStringLiteral("Read ESC Settings Error!")),
            smDialog);
        m_view.settingsNotRead();
    }
}
