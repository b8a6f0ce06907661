#pragma once
// The helpers every device operation is built from: send a command, write a packet, read
// one payload from the receive slot, check or wait for a short reply. Plain code over the
// selected HID device and the event pump; the owner (the device session, or a test)
// supplies its state through LinkContext.
#include "link/boxpackets.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class EventPump;
class HidDevice;

// The receive slot: one payload at a time, owned by the link's owner.
struct ReceiveSlot {
    std::array<uint8_t, kRxSlotSize> *buffer;
    uint16_t *size;
    int32_t *available;

    bool full() const { return *available != 0; }
    // Emptying zeroes the whole buffer.
    void clear();
    // Keeps at most the slot's 65 bytes of a longer payload.
    void store(const uint8_t *payload, int length);
};

// What the link reads from and reports to its owner.
class LinkContext
{
public:
    virtual ~LinkContext() = default;
    // A box is listed and one is selected.
    virtual bool boxSelected() const = 0;
    virtual HidDevice *device() const = 0;
    virtual FrameBytes frame() const = 0;
    virtual ReceiveSlot slot() = 0;
    virtual bool connected() const = 0;
    virtual void setConnected(bool connected) = 0;
    virtual bool busy() const = 0;
    virtual QString deviceType() const = 0;
    // Mode byte of commands 9 and 10.
    virtual uint8_t modeByte() const = 0;
    // The program-box device kind is in use.
    virtual bool programCardKind() const { return false; }

    // Transfer feedback.
    virtual void transferLamp(bool /*on*/) {}
    virtual void showProgress() {}
    virtual void advanceProgress(int /*bytes*/) {}
    virtual void setProgress(int /*value*/) {}
    // A batch of recorder records (command 14): `size` bytes of 12-byte records.
    virtual void recorderBatch(const uint8_t * /*data*/, int /*size*/) {}
};

class BoxLink
{
public:
    static constexpr int kReadTimeoutMs = 150;
    static constexpr int kReplyReads = 5;
    static constexpr int kSendTries = 5;
    static constexpr int kSendWindowMs = 750;
    static constexpr int kHandshakeTries = 5;

    // Where the pause between handshakes goes.
    enum class HandshakePause { AfterFailedTry, BeforeEachTry };

    BoxLink(LinkContext &context, EventPump &pump) : m_ctx(context), m_pump(pump) {}

    LinkContext &context() { return m_ctx; }
    EventPump &pump() { return m_pump; }

    // The packet a command travels in.
    Packet commandPacket(uint8_t code) const;
    // Writes the command's packet; while the controller is identified, up to five writes
    // within 750 ms (the second 150 ms after the first, the rest at once).
    bool SendCommand(uint8_t code);
    // Empties the slot and writes one output report.
    bool WritePacket(const uint8_t *packet, int length);
    // Waits up to timeoutMs for a payload; copies one that starts with the frame's start byte
    // (at most `capacity` bytes) and returns its length; a foreign payload is dropped and
    // ends the wait with 0.
    int ReadPacket(uint8_t *destination, int capacity, int timeoutMs);
    // One read of 150 ms for the short packet `code`.
    TReplyResult CheckReply(uint8_t code);
    // Up to five reads of 150 ms each, paced at 150 ms.
    TReplyResult WaitReply(uint8_t code);
    void WaitMilliseconds(int ms);
    // How a handshake ended.
    enum class Handshake { Ready, NotTried, NotWritten, NoReply };
    // Handshake and ready reply, up to five tries while `live` holds, `pauseMs` apart; when the
    // box is not ready `result` takes the matching code (unchanged when no try ran).
    Handshake handshakeReady(QString &result, const QString &connectFail, const QString &returnFail,
                             int pauseMs, HandshakePause pause, const std::function<bool()> &live);

    // Empties the slot and lets the device hand over its next payload at once.
    void emptySlot();
    // Pumps until `ms` have passed since `since` or a payload is waiting.
    void waitForPayloadOrTime(quint64 since, int ms);

private:
    LinkContext &m_ctx;
    EventPump &m_pump;
};
