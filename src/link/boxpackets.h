#pragma once
// The program box's framed packets: command codes, packet forms, CRC-16/XMODEM and the HID
// output report that carries one packet. Plain code, no state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Command byte of a packet.
enum TBoxCommand : uint8_t {
    bcHandshake = 0,
    bcReady = 1,
    bcAck = 2,
    bcNak = 3,
    bcFirmwarePart2 = 4,
    bcDisconnect = 5,
    bcGetInformation = 7,
    bcWriteSettings = 8,
    bcReadSettings = 9,
    bcRestoreDefaults = 10,
    bcFirmwarePart1 = 12,
    bcReadRecorder = 14,
};

// Result of a reply check.
enum TReplyResult { rrExpected = 0, rrOther = 1, rrNothing = 2 };

// Frame bytes of the device kind in use.
struct FrameBytes {
    uint8_t start = 0xA5;
    uint8_t end = 0x5A;
};

constexpr int kMaxBlockData = 16;     // data bytes in one block
constexpr int kOutputReportSize = 65; // report id + 64 bytes
constexpr int kPayloadSize = 64;      // input report without its id
constexpr int kRxSlotSize = 65;

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final XOR).
uint16_t CalcCrc16(const uint8_t *data, size_t length);

using Packet = std::vector<uint8_t>;

// start, code, code ^ 0xFF, end
Packet BuildShortPacket(FrameBytes f, uint8_t code);
// start, command, n, index (LE), n data bytes, CRC (LE) over the first n + 5 bytes, end.
// n above 16 is cut to 16.
Packet BuildDataBlock(FrameBytes f, uint8_t command, uint16_t index, const uint8_t *data, int n);
// A data block without data at index 0.
Packet BuildCommandPacket(FrameBytes f, uint8_t command);
// A data block with the one byte `mode` at index 0.
Packet BuildModePacket(FrameBytes f, uint8_t command, uint8_t mode);

// Which form a command travels in.
enum class PacketForm { Short, Command, Mode };
// Codes below 4 and 5: short; 9 and 10: mode, except for the types "AIRPLANE" and
// "AIRPLANE_PID" (exact), which send the command form; everything else: command form.
PacketForm FormOfCommand(uint8_t code, bool airplaneCommandForm);

// HID report id by packet length: 4 -> 1, 8 -> 2, 9 -> 3, anything else 4.
uint8_t ReportIdForLength(size_t length);
// 65 bytes: report id, then the packet, zero-filled. Packets longer than 64 bytes are not
// representable and give an empty report.
std::array<uint8_t, kOutputReportSize> BuildOutputReport(const Packet &packet, bool *ok = nullptr);

// bytes 0..3 are start, code, code ^ 0xFF, end (what follows is ignored).
bool IsShortPacket(FrameBytes f, const uint8_t *data, size_t size, uint8_t code);

// A received data block, checked against the frame, command and its CRC.
struct DataBlockView {
    enum Status {
        Valid,     // well formed: frame, command, CRC and end byte right, n <= 16
        Malformed, // wrong frame/command/CRC/end byte, or shorter than it claims
        Oversized, // well framed for this command but announcing more than 16 data bytes
    };
    Status status = Malformed;
    uint8_t n = 0;
    uint16_t index = 0;
    const uint8_t *data = nullptr;
};
DataBlockView ParseDataBlock(FrameBytes f, uint8_t command, const uint8_t *packet, size_t size);
