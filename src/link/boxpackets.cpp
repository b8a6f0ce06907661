/*
 * Builds and checks the program box's framed packets. A short packet is a code and its complement
 * between the frame bytes. A data block carries the command, a length, a little-endian index, up
 * to 16 data bytes and a CRC-16 over everything before it, then the end byte. Command and mode
 * packets are data blocks at index 0. FormOfCommand picks which of these forms a command uses, and
 * BuildOutputReport puts a packet behind a report id chosen by its length. ParseDataBlock is the
 * receiving counterpart of BuildDataBlock.
 */
#include "link/boxpackets.h"

#include <algorithm>
#include <cstring>

uint16_t CalcCrc16(const uint8_t *data, size_t length)
{
    // The table is small enough to build per call; the packets are at most 24 bytes.
    uint16_t table[256];
    for (int i = 0; i < 256; ++i) {
        // Each entry is the CRC of the single byte i, shifted in most significant bit first.
        uint16_t crc = uint16_t(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
        table[i] = crc;
    }
    uint16_t crc = 0;
    for (size_t k = 0; k < length; ++k)
        crc = uint16_t(table[((crc >> 8) ^ data[k]) & 0xFF] ^ (crc << 8));
    return crc;
}

Packet BuildShortPacket(FrameBytes f, uint8_t code)
{
    return {f.start, code, uint8_t(code ^ 0xFF), f.end};
}

Packet BuildDataBlock(FrameBytes f, uint8_t command, uint16_t index, const uint8_t *data, int n)
{
    // A negative n gives an empty block. Data past 16 bytes is dropped without notice.
    n = std::clamp(n, 0, kMaxBlockData);
    // Eight framing bytes: start, command, n, two index bytes, two CRC bytes and end. For example,
    // n = 1 gives 9 bytes and n = 0 gives 8.
    Packet p(size_t(n) + 8);
    p[0] = f.start;
    p[1] = command;
    p[2] = uint8_t(n);
    p[3] = uint8_t(index & 0xFF);
    p[4] = uint8_t(index >> 8);
    if (n > 0)
        std::memcpy(p.data() + 5, data, size_t(n));
    // The CRC covers bytes 0 to n + 4, the start byte included.
    const uint16_t crc = CalcCrc16(p.data(), size_t(n) + 5);
    const size_t end = size_t(n) + 5;
    p[end] = uint8_t(crc & 0xFF);
    p[end + 1] = uint8_t(crc >> 8);
    p[end + 2] = f.end;
    return p;
}

Packet BuildCommandPacket(FrameBytes f, uint8_t command)
{
    return BuildDataBlock(f, command, 0, nullptr, 0);
}

Packet BuildModePacket(FrameBytes f, uint8_t command, uint8_t mode)
{
    return BuildDataBlock(f, command, 0, &mode, 1);
}

PacketForm FormOfCommand(uint8_t code, bool airplaneCommandForm)
{
    // For example, codes 0 to 3 (handshake to nak) and 5 are short, while 4 takes the command
    // form.
    if (code < 4 || code == bcDisconnect)
        return PacketForm::Short;
    if ((code == bcReadSettings || code == bcRestoreDefaults) && !airplaneCommandForm)
        return PacketForm::Mode;
    return PacketForm::Command;
}

uint8_t ReportIdForLength(size_t length)
{
    // These match the builders: a short packet is 4 bytes, a command packet 8 and a mode packet 9.
    switch (length) {
    case 4:
        return 1;
    case 8:
        return 2;
    case 9:
        return 3;
    default:
        return 4;
    }
}

std::array<uint8_t, kOutputReportSize> BuildOutputReport(const Packet &packet, bool *ok)
{
    std::array<uint8_t, kOutputReportSize> report{};
    // At most 64 packet bytes fit behind the id, so a full 24-byte data block always fits.
    const bool fits = packet.size() <= size_t(kOutputReportSize - 1);
    if (ok)
        *ok = fits;
    // On failure the whole report stays zeroed, including the id.
    if (!fits)
        return report;
    report[0] = ReportIdForLength(packet.size());
    std::copy(packet.begin(), packet.end(), report.begin() + 1);
    return report;
}

bool IsShortPacket(FrameBytes f, const uint8_t *data, size_t size, uint8_t code)
{
    return size >= 4 && data[0] == f.start && data[1] == code && data[2] == uint8_t(code ^ 0xFF) &&
           data[3] == f.end;
}

DataBlockView ParseDataBlock(FrameBytes f, uint8_t command, const uint8_t *packet, size_t size)
{
    DataBlockView v;
    // The view starts Malformed, so every early return reports a damaged block.
    if (size < 8 || packet[0] != f.start || packet[1] != command)
        return v;
    v.n = packet[2];
    v.index = uint16_t(packet[3] | (packet[4] << 8));
    if (v.n > kMaxBlockData) {
        // Judged only when the whole claimed block is there and checks out; otherwise it is
        // just a damaged block.
        const size_t claimed = size_t(v.n) + 8;
        if (claimed <= size && packet[7 + v.n] == f.end &&
            CalcCrc16(packet, size_t(v.n) + 5) == uint16_t(packet[5 + v.n] | (packet[6 + v.n] << 8)))
            v.status = DataBlockView::Oversized;
        return v;
    }
    // This rejects a block claiming more bytes than were received, before the CRC and end bytes
    // are read.
    if (size_t(v.n) + 8 > size)
        return v;
    const uint16_t crc = uint16_t(packet[5 + v.n] | (packet[6 + v.n] << 8));
    if (crc != CalcCrc16(packet, size_t(v.n) + 5) || packet[7 + v.n] != f.end)
        return v;
    v.status = DataBlockView::Valid;
    // The data points into the caller's buffer and is valid only as long as that buffer lives.
    v.data = packet + 5;
    return v;
}
