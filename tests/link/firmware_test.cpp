// The firmware transfer against the simulated box on virtual time, with the generated
// settings databases: what the box receives, when, and how each failure ends.
#include "link/deviceidentity.h"
#include "link/firmwareimage.h"
#include "link/firmwaretransfer.h"
#include "linkrig.h"
#include "platform/crypto.h"
#include "platform/sqlitedb.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

// Directory that holds the generated settings databases; each path in these tests is this
// directory, a slash and a database file name.
const QString kBin = QStringLiteral(QUENDRAL_BIN_DIR);

// The parts as the image format defines them, decoded here without the program's decoder.
struct Parts {
    // Decoded bytes of each part before any masking; the tests compare them with what the
    // simulated box stored.
    QByteArray part1, part2;
};

// Looks up the single software row whose controller name is the hardware text, whose splash title
// is the device type and whose bootloader version is the target, then decrypts its blob and cuts
// out the two hex texts. A missing row or a failed decryption is reported through EXPECT, so the
// calling test goes on running.
Parts ReadParts(const QString &database, const QString &hardware, const QString &type, const QString &version)
{
    SqliteDb db;
    EXPECT_TRUE(db.open(database));
    // Column 0 is the version text and column 1 the encrypted blob; the three placeholders are
    // bound in the order hardware, type, version.
    SqliteStatement st(db, "select a.version, a.bootloader from software a join controller b on "
                           "a.controller_key=b.key join splash c on b.splash_key=c.key where b.name=? and "
                           "c.title=? and a.bootloader_version=?");
    st.bindText(1, hardware);
    st.bindText(2, type);
    st.bindText(3, version);
    EXPECT_EQ(st.step(), SqliteStatement::Row) << version.toStdString();
    const QByteArray blob = st.columnBlob(1);
    QByteArray plain;
    // The first argument is the blob's byte count written in decimal, followed by the version
    // column's UTF-8 text, so a 1000-byte blob of version C1.08 gives 1000C1.08.
    EXPECT_TRUE(
        EaxDecrypt(QByteArray::number(blob.size()) + st.columnText(0).toUtf8(), "quartzend", blob, &plain));
    // Reads the four bytes at the offset as an unsigned little-endian 32-bit value, so bytes 10 01
    // 00 00 give 272.
    auto le32 = [&plain](int at) {
        return int(uint32_t(uchar(plain[at])) | uint32_t(uchar(plain[at + 1])) << 8 |
                   uint32_t(uchar(plain[at + 2])) << 16 | uint32_t(uchar(plain[at + 3])) << 24);
    };
    // Each header value is 32 more than the length of its text. With a first header value of 132,
    // the first text is 100 bytes at offset 8 and the second starts at 40 + 100 = 140, so the 32
    // bytes between them are not read.
    const int l1 = le32(0) - 32, l2 = le32(4) - 32;
    QByteArray t1 = plain.mid(8, l1), t2 = plain.mid(40 + l1, l2);
    // CR LF pairs are removed before hex decoding, so the texts may be wrapped into lines; every
    // two hex digits become one byte.
    return {QByteArray::fromHex(t1.replace("\r\n", "")), QByteArray::fromHex(t2.replace("\r\n", ""))};
}

// Two zero bytes, DB[12..15], DB[6..11], DB[2..5] over every whole 16-byte block.
QByteArray Masked(QByteArray part, const DeviceBlock &db)
{
    // Entries of -1 leave each block's first two bytes as they are; every other byte is XORed with
    // the device-block byte its entry names, so byte 2 of a block takes DB[12] and byte 6 takes
    // DB[6].
    const int order[16] = {-1, -1, 12, 13, 14, 15, 6, 7, 8, 9, 10, 11, 2, 3, 4, 5};
    // Only whole blocks are touched: in a 40-byte part only bytes 0 to 31 can change, and the last
    // 8 stay plain.
    for (int i = 0; i + 16 <= part.size(); i += 16)
        for (int k = 0; k < 16; ++k)
            if (order[k] >= 0)
                part[i + k] = char(uchar(part[i + k]) ^ db[size_t(order[k])]);
    return part;
}

struct FirmwareRig : PlainLinkRig {
    FirmwareRig(const char *preset)
    {
        // One millisecond each way makes every answered write take 2 ms of virtual time, which is
        // the reply constant the upgrade test relies on.
        transport.latencyMs = 1;
        box.applyPreset(preset);
        // Cases that unplug the box replace this value with their own replug delay.
        box.faults.replugAfterMs = -1;
        // The program box needs its flag and frame bytes in the link context before any transfer;
        // other presets keep the context's defaults.
        if (box.identity.deviceType == QLatin1String("PROGRAMECARD")) {
            ctx.programCard = true;
            ctx.frameBytes = {0xC3, 0x3C};
        }
        ctx.type = box.identity.deviceType;
    }
    // The identification of the session: the reply and the device block it keeps.
    DeviceInfoReply identify()
    {
        // The buffer is zero-filled, so any bytes the box does not send parse as zeros.
        std::array<uint8_t, kDeviceInfoCapacity> reply{};
        EXPECT_TRUE(transfer.receive(bcGetInformation, reply.data(), int(reply.size()), false));
        return ParseDeviceInfoReply(reply.data(), reply.size());
    }
    FirmwareSource source(const QString &database, const QString &version)
    {
        const DeviceInfoReply info = identify();
        // The block rule for the identified type and hardware decides whether masking applies and
        // which of the two reported blocks serves as the device block.
        const DeviceBlockRule rule = DeviceBlockRuleOf(info.deviceType, info.hardware);
        FirmwareSource s{kBin + "/" + database, info.deviceType, info.hardware, version, {}, rule.maskValid};
        // Only source 2 takes block 2; sources 0 and 1 both use block 1.
        s.deviceBlock = rule.deviceBlockSource == 2 ? info.block2 : info.block1;
        return s;
    }
    struct Sent {
        quint64 at;
        int code; // command of a data block, or -1 for a handshake
        int index;
    };
    // Turns the write log into the sequence of handshakes and firmware blocks, dropping failed
    // writes, reports shorter than six bytes and all other commands.
    QList<Sent> sent() const
    {
        QList<Sent> out;
        for (const auto &w : transport.writeLog) {
            if (!w.ok || w.report.size() < 6)
                continue;
            const uchar code = uchar(w.report[2]);
            // A handshake counts only when byte 3 is 0xFF; other handshake reports are skipped.
            if (code == bcHandshake && uchar(w.report[3]) == 0xFF)
                out.append({w.at, -1, 0});
            else if (code == bcFirmwarePart1 || code == bcFirmwarePart2)
                out.append({w.at, code, uchar(w.report[4]) | uchar(w.report[5]) << 8});
        }
        return out;
    }
};

struct UpgradeCase {
    const char *preset, *database, *target;
    // Whether PrepareFirmwareImage is expected to have masked the parts for this preset.
    bool masked;
};

class FirmwareUpgrade : public ::testing::TestWithParam<UpgradeCase>
{
};

TEST_P(FirmwareUpgrade, BoxTakesBothPartsWithTheFixedWaitsAndRunsTheNewFirmware)
{
    const UpgradeCase c = GetParam();
    FirmwareRig rig(c.preset);
    const FirmwareSource source = rig.source(c.database, c.target);
    const FirmwareImage image = PrepareFirmwareImage(source);
    ASSERT_EQ(image.error, QString());
    EXPECT_EQ(image.masked, c.masked);
    const Parts plain = ReadParts(source.databasePath, source.hardware, source.deviceType, c.target);
    Parts expected = plain;
    if (c.masked) {
        expected.part1 = Masked(plain.part1, source.deviceBlock);
        expected.part2 = Masked(plain.part2, source.deviceBlock);
        // Makes sure masking changed the bytes, so equality with the box's data can tell a masked
        // transfer from a plain one.
        ASSERT_NE(expected.part1, plain.part1);
    }

    // The identification inside source() was logged too; clearing the log leaves only the
    // upgrade's own writes for sent().
    rig.transport.writeLog.clear();
    QList<std::pair<int, int>> progress;
    const quint64 t0 = rig.time.now();
    const QString result = SendFirmwareImage(rig.link, image, [&](int value, int maximum) {
        progress.append({value, maximum});
    });
    const quint64 end = rig.time.now();
    ASSERT_EQ(result, QString());
    EXPECT_EQ(rig.box.stats.firmwarePart1, expected.part1);
    EXPECT_EQ(rig.box.stats.firmwarePart2, expected.part2);

    // Handshake 50 ms in; part 1 block by block; its 2500 ms pause; the return check 100 ms
    // later; part 2's handshake 50 ms after the ready reply; part 2; its 2500 ms pause.
    const auto sent = rig.sent();
    // Each part sends one block more than its count of whole 16-byte blocks, so 96 bytes give 7
    // blocks and 100 bytes also give 7.
    const int blocks1 = int(expected.part1.size() / 16 + 1), blocks2 = int(expected.part2.size() / 16 + 1);
    // There are three handshakes in all: before part 1, for the return check, and before part 2.
    ASSERT_EQ(sent.size(), 3 + blocks1 + blocks2);
    const int reply = 2;                                 // 1 ms each way
    // Because the program box's closing block gets no answer, part 1 ends at that block's write
    // time rather than 2 ms later.
    const int closing = rig.ctx.programCard ? 0 : reply; // the program box's closing block goes unanswered
    EXPECT_EQ(sent[0].code, -1);
    EXPECT_EQ(sent[0].at, t0 + 50);
    for (int b = 0; b < blocks1; ++b) {
        EXPECT_EQ(sent[1 + b].code, bcFirmwarePart1);
        EXPECT_EQ(sent[1 + b].index, b);
        // Each block goes out one round trip after the one before, so with t0 = 0 block 0 is
        // written at 52 ms and block 9 at 70 ms.
        EXPECT_EQ(sent[1 + b].at, t0 + 50 + quint64(reply * (b + 1)));
    }
    const quint64 part1End = sent[blocks1].at + quint64(closing);
    EXPECT_EQ(sent[1 + blocks1].code, -1);
    EXPECT_EQ(sent[1 + blocks1].at, part1End + 2500 + 100);
    EXPECT_EQ(sent[2 + blocks1].code, -1);
    EXPECT_EQ(sent[2 + blocks1].at, sent[1 + blocks1].at + reply + 50);
    for (int b = 0; b < blocks2; ++b) {
        EXPECT_EQ(sent[3 + blocks1 + b].code, bcFirmwarePart2);
        EXPECT_EQ(sent[3 + blocks1 + b].index, b);
    }
    // The run ends 2500 ms after the last part 2 block is answered, with no check of the box
    // afterwards.
    EXPECT_EQ(end, sent.last().at + quint64(closing) + 2500);

    // The bar runs from 0 to both parts' bytes.
    const int maximum = int(expected.part1.size() + expected.part2.size());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), std::make_pair(0, maximum));
    EXPECT_EQ(progress.last(), std::make_pair(maximum, maximum));
    // The progress value may repeat but must never go back.
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);

    // The controller identifies itself with the new firmware.
    EXPECT_EQ(rig.identify().firmware, QString::fromLatin1(c.target));
}

// Test names come from the preset, so the three instances are named car, v4 and programcard.
INSTANTIATE_TEST_SUITE_P(Samples, FirmwareUpgrade,
                         ::testing::Values(UpgradeCase{"car", "car_settings.db3", "C1.08", true},
                                           UpgradeCase{"v4", "series_settings.db3", "VR4.20", false},
                                           UpgradeCase{"programcard", "series_settings.db3", "B1.02", false}),
                         [](const ::testing::TestParamInfo<UpgradeCase> &info) {
                             return std::string(info.param.preset);
                         });

TEST(FirmwareTransfer, EveryFailureEndsWithItsTextWithinTheTimeouts)
{
    // withinMs is an upper bound on the virtual time the call may take; stage is what
    // SendFirmwareImage reports through its out parameter.
    struct Case {
        const char *name;
        std::function<void(FirmwareRig &)> setup;
        const char *result;
        quint64 withinMs;
        bool part2Sent;
        FirmwareStage stage; // what the controller may hold afterwards
    };
    using enum FirmwareStage;
    // Ten attempts on one block, each waiting five 150 ms reads.
    const quint64 part = 50 + 10 * 750 + 200;
    // Counts 90 part 1 blocks at 2 ms each, then the 2500 ms pause and the 100 ms return check,
    // for 2830 ms in all.
    const quint64 part1Done = 50 + 90 * 2 + 2500 + 100;
    // The block that reaches a box being pulled out waits for its ACK; the writes after it
    // fail at once and are paced at 150 ms.
    const quint64 pulledOut = 50 + 50 * 2 + 750 + 9 * 150;
    // Worked bounds: box never ready 4000 ms; a part 2 block never acknowledged 2830 + 7750 =
    // 10580 ms; pulled out during part 2 2830 + 2250 = 5080 ms; box not coming back 2830 + 5000 +
    // 1000 + 4000 = 12830 ms.
    const Case cases[] = {
        {"link lost before the upgrade", [](FirmwareRig &r) { r.ctx.isConnected = false; }, "Error.", 0,
         false, NothingSent},
        {"handshake cannot be written", [](FirmwareRig &r) { r.transport.failWrites = 1000; },
         "Connect Error.", 50 + 150, false, NothingSent},
        {"box never ready", [](FirmwareRig &r) { r.box.faults.silent = true; }, "Return Error.",
         5 * (50 + 750), false, NothingSent},
        {"part 1 block never acknowledged",
         [](FirmwareRig &r) {
             r.box.faults.command = bcFirmwarePart1;
             r.box.faults.lostAckToHost = {3, -1};
         },
         "Communicate Error.", part, false, Part1Interrupted},
        {"box silent from part 1 block 10",
         [](FirmwareRig &r) {
             r.box.faults.command = bcFirmwarePart1;
             r.box.faults.silence = {10, 1};
             // The 20000 ms of silence outlasts the 7750 ms bound, so the box does not answer
             // again within the run.
             r.box.faults.silenceMs = 20000;
         },
         "Communicate Error.", part, false, Part1Interrupted},
        {"box pulled out during part 1",
         [](FirmwareRig &r) {
             r.box.faults.command = bcFirmwarePart1;
             r.box.faults.unplug = {5, 1};
             // The 5000 ms replug delay outlasts the 2250 ms bound, so every later retry meets a
             // missing box.
             r.box.faults.replugAfterMs = 5000;
         },
         "Communicate Error.", pulledOut, false, Part1Interrupted},
        {"box pulled out during part 1, the owner resets the link",
         [](FirmwareRig &r) {
             r.box.faults.command = bcFirmwarePart1;
             r.box.faults.unplug = {5, 1};
             r.box.faults.replugAfterMs = 1000;
             // The devices-changed handler plays the owner reacting to the unplug by clearing busy
             // and connected, which cuts the bound to 50 + 100 + 750 = 900 ms.
             QObject::connect(&r.transport, &HidTransport::devicesChanged, [&r] {
                 r.ctx.isBusy = false;
                 r.ctx.isConnected = false;
             });
         },
         "Communicate Error.", 50 + 50 * 2 + 750, false, Part1Interrupted},
        {"part 2 block never acknowledged",
         [](FirmwareRig &r) {
             r.box.faults.command = bcFirmwarePart2;
             r.box.faults.lostAckToHost = {2, -1};
         },
         "Program Error.", part1Done + part, true, Part2Interrupted},
        {"box pulled out during part 2",
         [](FirmwareRig &r) {
             r.box.faults.command = bcFirmwarePart2;
             r.box.faults.unplug = {20, 1};
             r.box.faults.replugAfterMs = 5000;
         },
         "Program Error.", part1Done + pulledOut, true, Part2Interrupted},
        // Part 2 is tried all the same after 5000 ms.
        {"box does not come back after part 1", [](FirmwareRig &r) { r.box.restartMs = 60000; },
         "Return Error.", part1Done + 5000 + 1000 + 5 * (50 + 750), false, Part1Sent},
    };
    for (const Case &c : cases) {
        // A fresh rig per case keeps one case's faults and virtual time from reaching the next.
        FirmwareRig rig("car");
        const FirmwareImage image = PrepareFirmwareImage(rig.source("car_settings.db3", "C1.08"));
        ASSERT_EQ(image.error, QString());
        rig.transport.writeLog.clear();
        c.setup(rig);
        const quint64 t0 = rig.time.now();
        // Starting from BothSent shows that the call itself wrote each expected stage.
        FirmwareStage stage = BothSent;
        const QString result = SendFirmwareImage(rig.link, image, {}, &stage);
        EXPECT_EQ(result, QLatin1String(c.result)) << c.name;
        EXPECT_EQ(stage, c.stage) << c.name;
        EXPECT_LE(rig.time.now() - t0, c.withinMs) << c.name;
        bool part2 = false;
        for (const auto &s : rig.sent())
            part2 = part2 || s.code == bcFirmwarePart2;
        EXPECT_EQ(part2, c.part2Sent) << c.name;
        // A link that is already down must fail before a single write.
        if (c.result == QLatin1String("Error.")) {
            EXPECT_TRUE(rig.transport.writeLog.isEmpty()) << c.name;
        }
        // Once the box is back and answers, the next identification works and shows the old
        // firmware.
        rig.time.pump.advance(70000);
        rig.transport.failWrites = 0;
        // Refused writes and faults are cleared, so the identification shows the box's real state
        // rather than the injected fault.
        rig.box.faults = SimFaults();
        rig.ctx.isBusy = true;
        EXPECT_EQ(rig.identify().firmware, "C1.05") << c.name;
        EXPECT_EQ(rig.box.stats.upgrades, 0) << c.name;
    }
}

TEST(FirmwareTransfer, AnImageThatFailedItsChecksIsNeverSent)
{
    FirmwareRig rig("car");
    FirmwareImage image;
    image.error = "Hash1 Error.";
    image.part1 = image.part2 = QByteArray(32, 'x');
    // A check error is returned unchanged, and nothing is sent.
    EXPECT_EQ(SendFirmwareImage(rig.link, image), "Hash1 Error.");
    image.error.clear();
    image.part2.clear();
    // With no check error, an empty part 2 is still refused with its own text.
    EXPECT_EQ(SendFirmwareImage(rig.link, image), "HtoD Error.");
    EXPECT_TRUE(rig.transport.writeLog.isEmpty());
}

TEST(FirmwareTransfer, ProgramBoxRetryWaitsForTheBoxToTakeAHandshake)
{
    // after is the exact virtual time AwaitProgramBox takes, not a bound.
    struct {
        const char *name;
        int failWrites;
        bool written;
        quint64 after;
    } cases[] = {
        {"box answers", 0, true, 100},
        {"box back after twelve refused writes", 12, true, 1300},
        {"box gone", 1000000, false, 5000},
    };
    for (const auto &c : cases) {
        FirmwareRig rig("programcard");
        rig.ctx.isConnected = false; // one write per handshake
        rig.transport.failWrites = c.failWrites;
        const quint64 t0 = rig.time.now();
        // The call reports whether a handshake write was taken before it gave up.
        EXPECT_EQ(AwaitProgramBox(rig.link), c.written) << c.name;
        EXPECT_EQ(rig.time.now() - t0, c.after) << c.name;
    }
}

} // namespace
