// Packet forms, CRC-16, report ids and the receive slot.
#include "link/boxlink.h"
#include "link/boxpackets.h"
#include "linkrig.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace
{

// Upper-case hex with a space between bytes, so each expected packet below can be written as it
// reads, such as "A5 00 FF 5A".
QByteArray hex(const Packet &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.data()), qsizetype(p.size())).toHex(' ').toUpper();
}

constexpr FrameBytes kEsc{0xA5, 0x5A};
constexpr FrameBytes kCard{0xC3, 0x3C};
constexpr FrameBytes kChecker{0xA6, 0x6A};

// CalcCrc16 starts from zero with the polynomial 0x1021: no input gives 0, and the single byte
// 0x01 shifts out to exactly the polynomial.
TEST(Crc16, CheckValueAndSingleBytes)
{
    const char *check = "123456789";
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const uint8_t *>(check), 9), 0x31C3);
    EXPECT_EQ(CalcCrc16(nullptr, 0), 0);
    const uint8_t one = 0x01;
    EXPECT_EQ(CalcCrc16(&one, 1), 0x1021);
}

// Each builder is pinned byte for byte. Short packets are frame start, code, check byte and frame
// end; command and mode packets add a length and two zero bytes before two CRC bytes, and the mode
// packet's one data byte is its mode; data blocks carry length, a two-byte index low byte first (2
// gives 02 00), the data and the CRC.
TEST(Packets, WorkedPacketsByteForByte)
{
    const uint8_t data[] = {0x11, 0x22, 0x33, 0x44};
    struct {
        const char *what;
        Packet packet;
        const char *bytes;
    } cases[] = {
        {"handshake", BuildShortPacket(kEsc, bcHandshake), "A5 00 FF 5A"},
        {"ready", BuildShortPacket(kEsc, bcReady), "A5 01 FE 5A"},
        {"ack", BuildShortPacket(kEsc, bcAck), "A5 02 FD 5A"},
        {"nak", BuildShortPacket(kEsc, bcNak), "A5 03 FC 5A"},
        {"disconnect", BuildShortPacket(kEsc, bcDisconnect), "A5 05 FA 5A"},
        {"get information", BuildCommandPacket(kEsc, bcGetInformation), "A5 07 00 00 00 1E 58 5A"},
        {"read recorder", BuildCommandPacket(kEsc, bcReadRecorder), "A5 0E 00 00 00 69 AB 5A"},
        {"read settings, command form", BuildCommandPacket(kEsc, bcReadSettings), "A5 09 00 00 00 44 FA 5A"},
        {"read settings, mode FF", BuildModePacket(kEsc, bcReadSettings, 0xFF), "A5 09 01 00 00 FF 11 62 5A"},
        {"read settings, mode 1", BuildModePacket(kEsc, bcReadSettings, 1), "A5 09 01 00 00 01 C0 6C 5A"},
        {"restore defaults, mode 0", BuildModePacket(kEsc, bcRestoreDefaults, 0),
         "A5 0A 01 00 00 00 33 92 5A"},
        {"write block 2", BuildDataBlock(kEsc, bcWriteSettings, 2, data, 4),
         "A5 08 04 02 00 11 22 33 44 ED E6 5A"},
        {"empty closing block 3", BuildDataBlock(kEsc, bcWriteSettings, 3, nullptr, 0),
         "A5 08 00 03 00 A3 D9 5A"},
        {"program box handshake", BuildShortPacket(kCard, bcHandshake), "C3 00 FF 3C"},
        {"program box get information", BuildCommandPacket(kCard, bcGetInformation),
         "C3 07 00 00 00 47 8C 3C"},
        {"motor checker handshake", BuildShortPacket(kChecker, bcHandshake), "A6 00 FF 6A"},
        {"motor checker read recorder", BuildCommandPacket(kChecker, bcReadRecorder),
         "A6 0E 00 00 00 BB 45 6A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(c.packet), QByteArray(c.bytes)) << c.what;
}

// ReportIdForLength gives 1 for 4 bytes, 2 for 8, 3 for 9 and 4 for any other length, zero and the
// lengths in between included.
TEST(Packets, ReportIdFollowsThePacketLength)
{
    const struct {
        size_t length;
        uint8_t id;
    } cases[] = {{4, 1}, {8, 2}, {9, 3}, {10, 4}, {24, 4}, {0, 4}, {5, 4}, {7, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportIdForLength(c.length), c.id) << c.length;

    const uint8_t two[] = {1, 2};
    // A block with two data bytes is 10 bytes long, so it goes out under id 4 in a 65-byte report:
    // the id, the packet from byte 1 on, and zeros after it.
    const auto report = BuildOutputReport(BuildDataBlock(kEsc, bcWriteSettings, 0, two, 2));
    EXPECT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 4);
    EXPECT_EQ(report[1], 0xA5);
    EXPECT_EQ(report[11], 0); // zero after the 10-byte block
    EXPECT_EQ(BuildOutputReport(BuildCommandPacket(kEsc, 7))[0], 2);
    EXPECT_EQ(BuildOutputReport(BuildModePacket(kEsc, 9, 0))[0], 3);
    bool ok = true;
    // A 65-byte packet cannot follow the id in a 65-byte report, so ok comes back false.
    BuildOutputReport(Packet(65, 1), &ok);
    EXPECT_FALSE(ok);
}

// commandPacket chooses the form from ctx.type: for a settings read, AIRPLANE gets the 8-byte
// command form while AIRPLANE_V2, CAR_ESC and lower-case airplane get the 9-byte mode form, so the
// match is case-sensitive. Short-form codes stay 4 bytes whatever the type.
TEST(Packets, FormOfEachCommand)
{
    struct {
        const char *type;
        uint8_t code;
        size_t length;
    } cases[] = {
        {"AIRPLANE", bcReadSettings, 8},    {"AIRPLANE_PID", bcRestoreDefaults, 8},
        {"AIRPLANE_V2", bcReadSettings, 9}, {"airplane", bcReadSettings, 9},
        {"CAR_ESC", bcRestoreDefaults, 9},  {"CAR_ESC", bcGetInformation, 8},
        {"CAR_ESC", bcReadRecorder, 8},     {"CAR_ESC", bcHandshake, 4},
        {"CAR_ESC", bcDisconnect, 4},       {"AIRPLANE", bcNak, 4},
    };
    PlainLinkRig rig;
    for (const auto &c : cases) {
        rig.ctx.type = QLatin1String(c.type);
        EXPECT_EQ(rig.link.commandPacket(c.code).size(), c.length) << c.type << " " << int(c.code);
    }
    rig.ctx.type = QStringLiteral("CAR_ESC");
    rig.ctx.mode = 2;
    // In the mode form the session's mode lands in byte 5, the packet's single data byte.
    EXPECT_EQ(rig.link.commandPacket(bcReadSettings)[5], 2);
}

TEST(Packets, ShortReplyTest)
{
    // Only the first four bytes are tested: trailing bytes are ignored and fewer than four fail.
    // The byte after the code must be the one every short packet above pairs with it (01 then FE),
    // so FF fails.
    const uint8_t ready[] = {0xA5, 1, 0xFE, 0x5A, 9, 9, 9};
    const uint8_t notReady[] = {0xA5, 1, 0xFF, 0x5A};
    EXPECT_TRUE(IsShortPacket(kEsc, ready, sizeof ready, bcReady));
    EXPECT_FALSE(IsShortPacket(kEsc, notReady, sizeof notReady, bcReady));
    EXPECT_FALSE(IsShortPacket(kCard, ready, sizeof ready, bcReady));
    EXPECT_FALSE(IsShortPacket(kEsc, ready, 3, bcReady));
}

TEST(Packets, ReceivedBlocksAreCheckedBeforeAnythingIsTaken)
{
    uint8_t sixteen[16];
    for (int k = 0; k < 16; ++k)
        sixteen[k] = uint8_t(k);
    // Five header bytes, 16 data bytes, two CRC bytes and the end byte make 24, so index 21 below
    // is the first CRC byte.
    const Packet good = BuildDataBlock(kEsc, bcReadSettings, 7, sixteen, 16);
    DataBlockView v = ParseDataBlock(kEsc, bcReadSettings, good.data(), good.size());
    EXPECT_EQ(v.status, DataBlockView::Valid);
    EXPECT_EQ(v.n, 16);
    EXPECT_EQ(v.index, 7);
    EXPECT_EQ(v.data[15], 15);

    // A block for another command, or framed with other bytes, is Malformed even though its CRC is
    // right.
    EXPECT_EQ(ParseDataBlock(kEsc, bcGetInformation, good.data(), good.size()).status,
              DataBlockView::Malformed);
    EXPECT_EQ(ParseDataBlock(kCard, bcReadSettings, good.data(), good.size()).status,
              DataBlockView::Malformed);
    Packet badCrc = good;
    badCrc[21] ^= 1;
    EXPECT_EQ(ParseDataBlock(kEsc, bcReadSettings, badCrc.data(), badCrc.size()).status,
              DataBlockView::Malformed);
    Packet badEnd = good;
    badEnd.back() = 0;
    EXPECT_EQ(ParseDataBlock(kEsc, bcReadSettings, badEnd.data(), badEnd.size()).status,
              DataBlockView::Malformed);
    EXPECT_EQ(ParseDataBlock(kEsc, bcReadSettings, good.data(), good.size() - 1).status,
              DataBlockView::Malformed);

    // Twenty data bytes, framed and checked: refused as oversized, never taken.
    Packet big(28, 0x77);
    // Built by hand so that framing and CRC are correct: the CRC covers the 25 bytes before it and
    // is stored low byte first. Only the length of 20 is left to refuse, while 16 passed above.
    big[0] = 0xA5, big[1] = bcReadSettings, big[2] = 20, big[3] = 0, big[4] = 0;
    const uint16_t crc = CalcCrc16(big.data(), 25);
    big[25] = uint8_t(crc), big[26] = uint8_t(crc >> 8), big[27] = 0x5A;
    EXPECT_EQ(ParseDataBlock(kEsc, bcReadSettings, big.data(), big.size()).status, DataBlockView::Oversized);
    // A length byte that points past the payload is just damage.
    uint8_t claimsTooMuch[64] = {0xA5, bcReadSettings, 250};
    EXPECT_EQ(ParseDataBlock(kEsc, bcReadSettings, claimsTooMuch, sizeof claimsTooMuch).status,
              DataBlockView::Malformed);
}

// store copies at most 65 bytes and replaces the whole earlier payload, zeroing what the new one
// does not cover; clear leaves the slot not full with a zero first byte.
TEST(ReceiveSlot, KeepsAtMostItsSixtyFiveBytesAndEmptiesWhole)
{
    std::array<uint8_t, kRxSlotSize> buffer{};
    uint16_t size = 0;
    int32_t available = 0;
    // The slot works on storage it is handed, the buffer, size and availability count, all owned
    // by the caller here.
    ReceiveSlot slot{&buffer, &size, &available};
    std::array<uint8_t, 200> big;
    big.fill(0xAB);
    slot.store(big.data(), int(big.size()));
    EXPECT_EQ(size, 65);
    EXPECT_TRUE(slot.full());
    const uint8_t small[] = {1, 2, 3};
    slot.store(small, 3);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(buffer[3], 0); // the rest of the earlier payload is gone
    slot.clear();
    EXPECT_FALSE(slot.full());
    EXPECT_EQ(buffer[0], 0);
}

} // namespace
