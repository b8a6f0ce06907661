/*
 * Moves data over BoxLink in numbered blocks of up to 16 bytes. send writes each block and waits
 * for its acknowledgement; receive requests a command and collects blocks in order, answering each
 * with ACK or NAK. Both light the transfer lamp around their loop and treat an exception from it
 * as failure. A block shorter than 16 bytes closes a transfer, so a length that is a multiple of
 * 16 ends with an empty block: 32 bytes travel as 16, 16 and 0. Recorder reads reuse a 12-block
 * window and hand their data out through recorderBatch.
 */
#include "link/blocktransfer.h"

#include "link/boxlink.h"
#include "platform/eventpump.h"

#include <cstring>
#include <exception>
#include <vector>

bool BlockTransfer::send(uint8_t command, const uint8_t *data, int length, int delayMs)
{
    LinkContext &ctx = m_link.context();
    ctx.transferLamp(true);
    bool ok = false;
    try {
        // ok becomes true only when the loop finishes; the lamp goes off on every path.
        ok = sendLoop(command, data, length);
        if (ok && delayMs > 0)
            m_link.WaitMilliseconds(delayMs);
    } catch (const std::exception &) {
        // Ends the transfer with what it reached.
    }
    ctx.transferLamp(false);
    return ok;
}

bool BlockTransfer::sendLoop(uint8_t command, const uint8_t *data, int length)
{
    LinkContext &ctx = m_link.context();
    EventPump &pump = m_link.pump();
    if (length < 0)
        length = 0;
    int block = 0;
    int attempts = 0;
    quint64 lastWrite = 0;
    for (;;) {
        // Checked before every attempt. attempts is reset after each acknowledged block, so ten
        // failures on the same block end the send, and a cleared busy flag stops it at the next
        // step; each of these marks the controller not connected.
        if (attempts >= kSendAttempts || !ctx.connected() || !ctx.busy()) {
            ctx.setConnected(false);
            return false;
        }
        // A repeat waits 150 ms from the previous write, or less when the box has spoken.
        if (attempts > 0)
            m_link.waitForPayloadOrTime(lastWrite, BoxLink::kReadTimeoutMs);
        // Taken before the write, so a repeat's wait is measured from this write.
        lastWrite = pump.tickCount();
        const int offset = 16 * block;
        // The rest of the data capped at 16: 40 bytes go as 16, 16 and 8.
        const int n = std::min(16, length - offset);
        if (ctx.programCardKind() && n < 16)
            ctx.showProgress();
        ctx.advanceProgress(n);
        const Packet packet = BuildDataBlock(ctx.frame(), command, uint16_t(block), data + offset, n);
        // A failed write or a missing ACK spends an attempt on the same block; the block number
        // does not move.
        if (!m_link.WritePacket(packet.data(), int(packet.size()))) {
            ++attempts;
            continue;
        }
        if (ctx.programCardKind() && n < 16)
            return true; // the box takes the closing block without a word
        if (m_link.WaitReply(bcAck) != rrExpected) {
            ++attempts;
            continue;
        }
        // The short block, once acknowledged, ends the send.
        if (n < 16)
            return true;
        ++block;
        attempts = 0;
    }
}

bool BlockTransfer::receive(uint8_t command, uint8_t *destination, int capacity, bool waitForAck,
                            int *received)
{
    LinkContext &ctx = m_link.context();
    ctx.transferLamp(true);
    bool ok = false;
    try {
        ok = receiveLoop(command, destination, capacity, waitForAck, received);
    } catch (const std::exception &) {
    }
    ctx.transferLamp(false);
    return ok;
}

bool BlockTransfer::receiveLoop(uint8_t command, uint8_t *destination, int capacity, bool waitForAck,
                                int *received)
{
    LinkContext &ctx = m_link.context();
    // Blocks gather in this zero-filled buffer; `destination` is written only when the closing
    // block arrives.
    std::vector<uint8_t> collection(kCollectionSize, 0);
    uint8_t packet[kRxSlotSize];
    int expected = 0;
    int errors = 0;
    int bytes = 0;
    bool resend = false;
    const bool recorder = command == bcReadRecorder;
    if (capacity > kCollectionSize)
        capacity = kCollectionSize;

    for (;;) {
        // Request.
        for (;;) {
            // A failed SendCommand returns false without changing the connected state, unlike the
            // error limit after a NAK.
            if (errors >= kReceiveErrors || !ctx.busy()) {
                // Errors that piled up while collecting (the box's NAKs) end it as a
                // collection failure.
                if (resend)
                    ctx.setConnected(false);
                return false;
            }
            if (!m_link.SendCommand(command))
                return false;
            // With waitForAck, a request the box does not acknowledge counts an error and is sent
            // again.
            if (waitForAck && m_link.WaitReply(bcAck) != rrExpected) {
                ++errors;
                continue;
            }
            // The box's NAKs keep counting, so a box that refuses every request cannot keep
            // the collection going forever.
            if (!resend)
                errors = 0;
            break;
        }

        // Collection.
        for (;;) {
            if (errors >= kReceiveErrors || !ctx.busy()) {
                ctx.setConnected(false);
                return false;
            }
            ctx.setProgress(bytes);
            std::memset(packet, 0, sizeof packet);
            const int size = m_link.ReadPacket(packet, sizeof packet, BoxLink::kReadTimeoutMs);
            // A timeout, or a payload not starting with the frame's start byte, reads as 0 and
            // counts an error.
            if (size == 0) {
                ++errors;
                continue;
            }
            if (IsShortPacket(ctx.frame(), packet, size_t(size), bcNak)) {
                ++errors;
                resend = true;
                break; // send the request again; what was collected stays
            }
            const DataBlockView block = ParseDataBlock(ctx.frame(), command, packet, size_t(size));
            // A block over 16 bytes ends the receive at once.
            if (block.status == DataBlockView::Oversized) {
                ctx.setConnected(false);
                return false;
            }
            // Only a valid block with the next expected index is kept; a repeated or skipped index
            // is answered with NAK.
            const bool accepted = block.status == DataBlockView::Valid && block.index == expected;
            if (accepted) {
                // Recorder blocks wrap every 12 blocks: block 13 lands at 16 * (13 % 12) = 16. The
                // capacity check does not apply to them.
                const int offset = recorder ? 16 * (expected % 12) : 16 * expected;
                // Never past the collection or what the caller can take.
                if (offset + block.n > kCollectionSize || (!recorder && offset + block.n > capacity)) {
                    ctx.setConnected(false);
                    return false;
                }
                if (block.n)
                    std::memcpy(collection.data() + offset, block.data, block.n);
                ++expected;
                bytes += block.n;
                errors = 0;
                if (!m_link.SendCommand(bcAck))
                    return false;
            } else {
                ++errors;
                if (!m_link.SendCommand(bcNak))
                    return false;
                continue;
            }
            // After 12 full recorder blocks bytes reaches 192, the batch goes out and the next
            // block starts again at offset 0. The closing recorder block always flushes too, so
            // for the recorder `destination` gets nothing and `received` is 0.
            if (recorder && (bytes >= kRecorderBatch || block.n < 16)) {
                ctx.recorderBatch(collection.data(), bytes);
                bytes = 0;
            }
            if (block.n < 16) {
                // For other commands the check above keeps bytes within `capacity`.
                if (bytes > 0)
                    std::memcpy(destination, collection.data(), size_t(bytes));
                if (received)
                    *received = bytes;
                return true;
            }
        }
    }
}
