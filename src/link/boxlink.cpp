/*
 * The link's primitives over the selected HID device and the event pump. A command becomes a
 * packet by its form, the packet is wrapped in an output report and written after the receive slot
 * is emptied. Replies arrive in a slot the owner fills; a read pumps events until the slot is full
 * or a deadline passes. SendCommand, WaitReply and handshakeReady add retries and pacing on top of
 * these, and all state comes through LinkContext.
 */
#include "link/boxlink.h"

#include "platform/eventpump.h"
#include "platform/hidtransport.h"

#include <algorithm>
#include <cstring>
#include <vector>

void ReceiveSlot::clear()
{
    // Zeroing first keeps a short payload from carrying bytes of an earlier, longer one.
    buffer->fill(0);
    *size = 0;
    *available = 0;
}

void ReceiveSlot::store(const uint8_t *payload, int length)
{
    buffer->fill(0);
    // A negative length stores nothing; a longer payload keeps its first kRxSlotSize bytes.
    const int n = std::clamp(length, 0, kRxSlotSize);
    if (n > 0)
        std::memcpy(buffer->data(), payload, size_t(n));
    *size = uint16_t(n);
    *available = 1;
}

Packet BoxLink::commandPacket(uint8_t code) const
{
    const QString type = m_ctx.deviceType();
    // The two airplane types choose a different packet form for some commands.
    const bool airplane = type == QLatin1String("AIRPLANE") || type == QLatin1String("AIRPLANE_PID");
    switch (FormOfCommand(code, airplane)) {
    case PacketForm::Short:
        return BuildShortPacket(m_ctx.frame(), code);
    case PacketForm::Mode:
        return BuildModePacket(m_ctx.frame(), code, m_ctx.modeByte());
    case PacketForm::Command:
        break;
    }
    return BuildCommandPacket(m_ctx.frame(), code);
}

bool BoxLink::SendCommand(uint8_t code)
{
    if (!m_ctx.boxSelected())
        return false;
    const Packet packet = commandPacket(code);
    // Without an identified controller the packet is written once, with no retries.
    if (!m_ctx.connected())
        return WritePacket(packet.data(), int(packet.size()));
    const quint64 start = m_pump.tickCount();
    // Both the try count and the 750 ms window from the first write limit the loop, so slow writes
    // can end it before five tries.
    for (int tries = 0; tries < kSendTries && m_pump.tickCount() - start <= quint64(kSendWindowMs); ++tries) {
        if (WritePacket(packet.data(), int(packet.size())))
            return true;
        // Paced from the first write: only the second one waits.
        m_pump.pumpUntil([] { return false; }, start + kReadTimeoutMs);
    }
    return false;
}

bool BoxLink::WritePacket(const uint8_t *packet, int length)
{
    HidDevice *device = m_ctx.device();
    if (!device)
        return false;
    // Emptying the slot before writing means a reply read afterwards cannot be a stale payload
    // from before this packet.
    emptySlot();
    bool fits = false;
    const auto report = BuildOutputReport(Packet(packet, packet + length), &fits);
    const int reportLength = device->outputReportLength();
    // A device announcing a shorter report than the packet needs cannot carry it; a longer
    // one gets the report padded with zeros.
    if (!fits || reportLength < length + 1)
        return false;
    // The device's report must be at least one byte longer than the packet: a 20-byte packet needs
    // 21. Up to kOutputReportSize the built report is written at the device's length; a longer
    // report is written from a zero-padded copy.
    if (reportLength <= kOutputReportSize)
        return device->write(report.data(), reportLength);
    std::vector<uint8_t> padded(size_t(reportLength), 0);
    std::copy(report.begin(), report.end(), padded.begin());
    return device->write(padded.data(), reportLength);
}

void BoxLink::emptySlot()
{
    m_ctx.slot().clear();
    if (HidDevice *device = m_ctx.device())
        device->inputTaken();
}

int BoxLink::ReadPacket(uint8_t *destination, int capacity, int timeoutMs)
{
    if (!m_ctx.device())
        return 0;
    // The slot holds pointers, so this copy sees what the device stores while the pump runs.
    ReceiveSlot slot = m_ctx.slot();
    const quint64 deadline = m_pump.tickCount() + quint64(std::max(timeoutMs, 0));
    if (!m_pump.pumpUntil([&slot] { return slot.full(); }, deadline))
        return 0;
    // The device may have gone while we waited.
    if (!m_ctx.device()) {
        slot.clear();
        return 0;
    }
    int copied = 0;
    if ((*slot.buffer)[0] == m_ctx.frame().start) {
        copied = std::min<int>(*slot.size, capacity);
        std::memcpy(destination, slot.buffer->data(), size_t(copied));
    }
    // Emptying also tells the device its input was taken, so the next payload can arrive.
    emptySlot();
    return copied;
}

TReplyResult BoxLink::CheckReply(uint8_t code)
{
    if (!m_ctx.boxSelected())
        return rrNothing;
    uint8_t packet[kRxSlotSize] = {};
    const int n = ReadPacket(packet, sizeof packet, kReadTimeoutMs);
    if (n == 0)
        return rrNothing;
    // Any payload that is not the expected short packet gives rrOther.
    return IsShortPacket(m_ctx.frame(), packet, size_t(n), code) ? rrExpected : rrOther;
}

TReplyResult BoxLink::WaitReply(uint8_t code)
{
    if (!m_ctx.boxSelected())
        return rrNothing;
    for (int read = 0; read < kReplyReads; ++read) {
        const quint64 begin = m_pump.tickCount();
        uint8_t packet[kRxSlotSize] = {};
        const int n = ReadPacket(packet, sizeof packet, kReadTimeoutMs);
        if (n > 0)
            return IsShortPacket(m_ctx.frame(), packet, size_t(n), code) ? rrExpected : rrOther;
        // ReadPacket returns 0 early when it drops a foreign payload; this wait keeps each read
        // 150 ms long, so the five reads take about 750 ms.
        m_pump.pumpUntil([] { return false; }, begin + kReadTimeoutMs);
    }
    return rrNothing;
}

void BoxLink::WaitMilliseconds(int ms)
{
    if (ms > 0)
        m_pump.waitMilliseconds(quint64(ms));
}

BoxLink::Handshake BoxLink::handshakeReady(QString &result, const QString &connectFail,
                                           const QString &returnFail, int pauseMs, HandshakePause pause,
                                           const std::function<bool()> &live)
{
    Handshake ended = Handshake::NotTried;
    // live is checked before every try; if it fails at once, the result is NotTried and `result`
    // is left as it was.
    for (int tries = 0; tries < kHandshakeTries && live(); ++tries) {
        if (pause == HandshakePause::BeforeEachTry)
            WaitMilliseconds(pauseMs);
        // A failed write ends the handshake at once with connectFail.
        if (!SendCommand(bcHandshake)) {
            result = connectFail;
            return Handshake::NotWritten;
        }
        if (WaitReply(bcReady) == rrExpected)
            return Handshake::Ready;
        result = returnFail;
        ended = Handshake::NoReply;
        if (pause == HandshakePause::AfterFailedTry)
            WaitMilliseconds(pauseMs);
    }
    return ended;
}

void BoxLink::waitForPayloadOrTime(quint64 since, int ms)
{
    ReceiveSlot slot = m_ctx.slot();
    // The payload is left in the slot for the next read.
    m_pump.pumpUntil([&slot] { return slot.full(); }, since + quint64(ms));
}
