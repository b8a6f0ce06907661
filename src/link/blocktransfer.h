#pragma once
// The acknowledged block transfer: data crosses the link in blocks of up to 16 bytes, each
// answered by the receiver. Plain code over BoxLink.
#include <cstdint>

class BoxLink;

class BlockTransfer
{
public:
    static constexpr int kSendAttempts = 10; // per block
    static constexpr int kReceiveErrors = 5; // in a row
    static constexpr int kCollectionSize = 32768;
    static constexpr int kRecorderBatch = 192; // sixteen 12-byte records

    explicit BlockTransfer(BoxLink &link) : m_link(link) {}

    // Sends `length` bytes as blocks of `command`, each acknowledged (in the program-box
    // kind the closing short block is not), then waits `delayMs`. Ten failed attempts on
    // one block, the controller no longer identified, or the busy flag cleared: false, and
    // the controller counts as not identified.
    bool send(uint8_t command, const uint8_t *data, int length, int delayMs);

    // Requests `command` and collects the box's blocks into `destination` (at most
    // `capacity` bytes; nothing is written there unless the closing block arrives). With
    // waitForAck the box acknowledges the request first. Five errors in a row, a block over
    // 16 bytes or beyond the capacity, or the busy flag cleared: false, and the controller
    // counts as not identified. Received bytes are reported through `received`.
    bool receive(uint8_t command, uint8_t *destination, int capacity, bool waitForAck,
                 int *received = nullptr);

private:
    bool sendLoop(uint8_t command, const uint8_t *data, int length);
    bool receiveLoop(uint8_t command, uint8_t *destination, int capacity, bool waitForAck, int *received);

    BoxLink &m_link;
};
