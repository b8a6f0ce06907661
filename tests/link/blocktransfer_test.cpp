// The packet helpers and the acknowledged block transfer against the simulated box, with
// each injected fault, on virtual time.
#include "linkrig.h"

#include <gtest/gtest.h>

namespace
{

// Each byte is k*7+3 kept to its low eight bits, so 3, 10, 17 and so on, and k=37 wraps to 6.
// Because 7 is odd, no value repeats within 256 bytes, so a block that is shifted, repeated or
// dropped fails the comparison.
QByteArray pattern(int n)
{
    QByteArray b(n, '\0');
    for (int k = 0; k < n; ++k)
        b[k] = char(k * 7 + 3);
    return b;
}

// The pointer is valid only while b lives and is not modified; it feeds the transfer calls that
// take unsigned bytes.
const uint8_t *bytes(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

// Times of the host's writes of data blocks with this index.
QList<quint64> blockWrites(const PlainLinkRig &rig, uint8_t command, int index)
{
    QList<quint64> times;
    // Byte 2 of the report is matched against the command and byte 4 against the block index, and
    // reports of five bytes or fewer are skipped. An index above 255 never matches, because the
    // byte is compared as uint8_t.
    for (const auto &w : rig.writes())
        if (w.report.size() > 5 && uint8_t(w.report[2]) == command && uint8_t(w.report[4]) == index)
            times << w.at;
    return times;
}

TEST(PacketHelpers, SendCommandRetriesOnlyWhileIdentified)
{
    PlainLinkRig rig;
    // All attempts are refused, yet the log shows only five writes, so SendCommand makes five
    // attempts and then gives up.
    rig.transport.failWrites = 100;
    const quint64 t0 = rig.time.now();
    EXPECT_FALSE(rig.link.SendCommand(bcHandshake));
    QList<quint64> times;
    for (const auto &w : rig.writes())
        times << w.at - t0;
    // Only the second write waits (150 ms from the first); the rest follow at once.
    EXPECT_EQ(times, (QList<quint64>{0, 150, 150, 150, 150}));

    rig.transport.writeLog.clear();
    // Once the connection flag is cleared, a refused write is not repeated.
    rig.ctx.isConnected = false;
    EXPECT_FALSE(rig.link.SendCommand(bcHandshake));
    EXPECT_EQ(rig.writes().size(), 1);

    // With nothing selected, neither the send nor the wait reaches the transport.
    rig.ctx.selected = false;
    rig.transport.writeLog.clear();
    EXPECT_FALSE(rig.link.SendCommand(bcHandshake));
    EXPECT_EQ(rig.link.WaitReply(bcReady), rrNothing);
    EXPECT_TRUE(rig.writes().isEmpty());
}

TEST(PacketHelpers, HandshakeAndReply)
{
    PlainLinkRig rig;
    rig.transport.latencyMs = 3;
    const quint64 t0 = rig.time.now();
    ASSERT_TRUE(rig.link.SendCommand(bcHandshake));
    EXPECT_EQ(rig.link.CheckReply(bcReady), rrExpected);
    // Six milliseconds is two latencies of 3 ms, so the check waits until the reply has made its
    // round trip.
    EXPECT_EQ(rig.time.now() - t0, 6u);
    ASSERT_TRUE(rig.link.SendCommand(bcHandshake));
    // The box answers a handshake with bcReady, so waiting for bcAck reports some other reply
    // rather than nothing.
    EXPECT_EQ(rig.link.WaitReply(bcAck), rrOther);
    rig.box.faults.silent = true;
    const quint64 t1 = rig.time.now();
    ASSERT_TRUE(rig.link.SendCommand(bcHandshake));
    EXPECT_EQ(rig.link.CheckReply(bcReady), rrNothing);
    // CheckReply makes a single read of 150 ms, while WaitReply makes five: 900 - 150 = 750 = 5 *
    // 150.
    EXPECT_EQ(rig.time.now() - t1, 150u);
    EXPECT_EQ(rig.link.WaitReply(bcReady), rrNothing);
    EXPECT_EQ(rig.time.now() - t1, 900u);
}

TEST(PacketHelpers, ForeignPayloadEndsAReadAndTheWaitIsPacedAt150ms)
{
    PlainLinkRig rig;
    rig.box.faults.silent = true;
    const quint64 t0 = rig.time.now();
    rig.time.pump.post(20, [&rig] {
        const uint8_t foreign[64] = {0x42, 1, 0xFE, 0x5A};
        rig.ctx.slot().store(foreign, 64);
    });
    uint8_t buffer[65];
    // A 64-byte payload that does not answer ends the read at 20 ms instead of at the 150 ms
    // limit, and the slot is emptied.
    EXPECT_EQ(rig.link.ReadPacket(buffer, sizeof buffer, 150), 0);
    EXPECT_EQ(rig.time.now() - t0, 20u);
    EXPECT_FALSE(rig.ctx.slot().full()); // dropped

    const quint64 t1 = rig.time.now();
    rig.time.pump.post(20, [&rig] {
        const uint8_t foreign[64] = {0x42};
        rig.ctx.slot().store(foreign, 64);
    });
    EXPECT_EQ(rig.link.WaitReply(bcReady), rrNothing);
    // The foreign payload ends the first read early, but the next read still starts at 150 ms, so
    // five paced reads take 750 ms.
    EXPECT_EQ(rig.time.now() - t1, 750u);
}

TEST(PacketHelpers, ASecondPayloadOverwritesTheFirstAfterTenMilliseconds)
{
    PlainLinkRig rig;
    const Packet handshake = BuildShortPacket(rig.ctx.frame(), bcHandshake);
    const Packet info = BuildCommandPacket(rig.ctx.frame(), bcGetInformation);
    ASSERT_TRUE(rig.link.WritePacket(handshake.data(), int(handshake.size())));
    // Written without emptying the slot, as if nobody read in between.
    const auto report = BuildOutputReport(info);
    // Writing the report straight to the device skips the link's read, so the bcReady reply stays
    // in the slot when the second reply arrives.
    ASSERT_TRUE(rig.device->write(report.data(), 65));
    const quint64 t0 = rig.time.now();
    // Advancing by zero runs the events that are already due, which puts the handshake reply in
    // the slot.
    rig.time.pump.advance(0);
    ASSERT_TRUE(rig.ctx.slot().full());
    EXPECT_EQ(rig.ctx.rx[1], bcReady);
    rig.time.pump.advance(9);
    EXPECT_EQ(rig.ctx.rx[1], bcReady);
    // At 9 ms the first reply is still there, and at 10 ms the second has replaced it.
    rig.time.pump.advance(1);
    EXPECT_EQ(rig.ctx.rx[1], bcGetInformation);
    EXPECT_EQ(rig.time.now() - t0, 10u);
}

TEST(SendData, BlocksAndTheClosingBlock)
{
    struct {
        int length;
        QList<int> indexes;
    } cases[] = {{32, {0, 1, 2}}, {20, {0, 1}}, {0, {0}}, {16, {0, 1}}};
    for (const auto &c : cases) {
        PlainLinkRig rig;
        const QByteArray data = pattern(c.length);
        const quint64 t0 = rig.time.now();
        EXPECT_TRUE(rig.transfer.send(bcWriteSettings, bytes(data), c.length, 500)) << c.length;
        EXPECT_EQ(rig.box.stats.hostBlockIndexes, c.indexes) << c.length;
        EXPECT_EQ(rig.box.stats.lastWrite, data);
        // At zero latency the exchanges take no virtual time, so the elapsed time is exactly the
        // 500 ms pause that was passed in.
        EXPECT_EQ(rig.time.now() - t0, 500u); // the pause after the last block
        EXPECT_EQ(rig.ctx.progress, c.length);
        EXPECT_FALSE(rig.ctx.lampOn);
    }
}

TEST(SendData, ProgramBoxKindDoesNotWaitForTheClosingAck)
{
    PlainLinkRig rig;
    rig.ctx.programCard = true;
    // With 20 bytes, block 1 is the closing one, and this fault holds back the ACK for that block.
    rig.box.faults.lostAckToHost = {1, -1};
    const QByteArray data = pattern(20);
    const quint64 t0 = rig.time.now();
    EXPECT_TRUE(rig.transfer.send(bcFirmwarePart1, bytes(data), 20, 0));
    // The pause is 0, so the unchanged clock shows that nothing waited for the missing ACK.
    EXPECT_EQ(rig.time.now(), t0);
}

TEST(SendData, FaultsOnTheWayToTheBox)
{
    {
        // Its ACK lost once: the block goes again and is taken once.
        PlainLinkRig rig;
        // 40 bytes go out as blocks 0 and 1 of 16 bytes and a closing block 2 of 8 bytes.
        rig.box.faults.lostAckToHost = {1, 1};
        const QByteArray data = pattern(40);
        EXPECT_TRUE(rig.transfer.send(bcWriteSettings, bytes(data), 40, 0));
        EXPECT_EQ(rig.box.stats.hostBlockIndexes, (QList<int>{0, 1, 1, 2}));
        // The box logs index 1 twice, yet its stored image equals the data, so the repeated block
        // was not stored a second time.
        EXPECT_EQ(rig.box.stats.lastWrite, data);
        const QList<quint64> repeats = blockWrites(rig, bcWriteSettings, 1);
        ASSERT_EQ(repeats.size(), 2);
        EXPECT_EQ(repeats[1] - repeats[0], 750u); // five empty reads, then at once
    }
    {
        // Refused writes are repeated 150 ms apart.
        PlainLinkRig rig;
        rig.transport.failWrites = 3;
        const QByteArray data = pattern(8);
        const quint64 t0 = rig.time.now();
        EXPECT_TRUE(rig.transfer.send(bcWriteSettings, bytes(data), 8, 0));
        // Three refusals of 150 ms each come before the fourth write is taken: 3 * 150 = 450.
        EXPECT_EQ(rig.time.now() - t0, 450u);
    }
}

TEST(SendData, GivesUpAfterTenAttemptsAndForgetsTheController)
{
    struct {
        const char *what;
        std::function<void(PlainLinkRig &)> fault;
        quint64 lastWrite;
    } cases[] = {
        {"silent box", [](PlainLinkRig &r) { r.box.faults.silent = true; }, 9 * 750},
        {"NAK storm", [](PlainLinkRig &r) { r.box.faults.nakStorm = -1; }, 9 * 150},
        {"refused writes", [](PlainLinkRig &r) { r.transport.failWrites = 1000; }, 9 * 150},
    };
    for (const auto &c : cases) {
        PlainLinkRig rig;
        c.fault(rig);
        const QByteArray data = pattern(40);
        const quint64 t0 = rig.time.now();
        EXPECT_FALSE(rig.transfer.send(bcWriteSettings, bytes(data), 40, 500)) << c.what;
        // Giving up clears the connection flag in every case.
        EXPECT_FALSE(rig.ctx.isConnected) << c.what;
        const QList<quint64> times = blockWrites(rig, bcWriteSettings, 0);
        ASSERT_EQ(times.size(), 10) << c.what;
        for (int k = 1; k < times.size(); ++k)
            EXPECT_GE(times[k] - times[k - 1], 150u) << c.what;
        EXPECT_EQ(times.last() - t0, c.lastWrite) << c.what;
    }
}

TEST(SendData, StopsWhenTheOperationIsCancelled)
{
    PlainLinkRig rig;
    rig.transport.latencyMs = 1;
    // Clearing isBusy at 5 ms ends the send of 160 bytes, which needs eleven blocks, before the
    // box completes the write.
    rig.time.pump.post(5, [&rig] { rig.ctx.isBusy = false; });
    const QByteArray data = pattern(160);
    EXPECT_FALSE(rig.transfer.send(bcWriteSettings, bytes(data), 160, 0));
    EXPECT_FALSE(rig.ctx.isConnected);
    EXPECT_EQ(rig.box.stats.writesCompleted, 0);
}

// The destination is filled with 0x55 before each read, so untouched() can prove that a failed
// read wrote nothing. holdsImage() checks the 240 image bytes and also that byte 240 still holds
// the marker, proving nothing was written past the end.
struct ReceiveCase : PlainLinkRig {
    QByteArray image = pattern(240);
    std::vector<uint8_t> dest = std::vector<uint8_t>(32768, 0x55);
    // It starts at -1, so a test can see whether receive set it.
    int received = -1;
    ReceiveCase() { box.image = image; }
    bool read(uint8_t command = bcReadSettings, int capacity = 32768)
    {
        // The fourth argument is true only for recorder reads.
        return transfer.receive(command, dest.data(), capacity, command == bcReadRecorder, &received);
    }
    bool untouched() const
    {
        return std::all_of(dest.begin(), dest.end(), [](uint8_t b) { return b == 0x55; });
    }
    bool holdsImage() const
    {
        return std::equal(image.begin(), image.end(), dest.begin(),
                          [](char a, uint8_t b) { return uint8_t(a) == b; }) &&
               dest[240] == 0x55;
    }
};

TEST(ReceiveData, ReadsTheWholeImage)
{
    ReceiveCase rig;
    ASSERT_TRUE(rig.read());
    EXPECT_EQ(rig.received, 240);
    EXPECT_TRUE(rig.holdsImage());
    rig.time.pump.advance(0);                // the last ACK reaches the box
    EXPECT_EQ(rig.box.stats.blocksSent, 16); // 15 full blocks and the empty closing one
    EXPECT_EQ(rig.box.stats.acksReceived, 16);
    // A clean read leaves the controller connected.
    EXPECT_TRUE(rig.ctx.isConnected);
}

TEST(ReceiveData, DamagedOrRepeatedBlocksAreRefusedAndSentAgain)
{
    struct {
        const char *what;
        std::function<void(SimFaults &)> fault;
    } cases[] = {
        {"bad CRC",
         [](SimFaults &f) {
             f.badCrc = {3, 1};
         }},
        {"index of a block already taken",
         [](SimFaults &f) {
             f.wrongIndex = {4, 1};
         }},
        {"index ahead",
         [](SimFaults &f) {
             f.wrongIndex = {0, 1};
         }},
        {"late reply", [](SimFaults &f) { f.lateMs = 200, f.lateCount = 1; }},
    };
    for (const auto &c : cases) {
        ReceiveCase rig;
        c.fault(rig.box.faults);
        ASSERT_TRUE(rig.read()) << c.what;
        EXPECT_EQ(rig.received, 240) << c.what;
        EXPECT_TRUE(rig.holdsImage()) << c.what;
        EXPECT_TRUE(rig.ctx.isConnected) << c.what;
    }
    // A separate run checks that one bad CRC made the host send exactly one NAK.
    ReceiveCase rig;
    rig.box.faults.badCrc = {3, 1};
    ASSERT_TRUE(rig.read());
    EXPECT_EQ(rig.box.stats.naksReceived, 1);
}

TEST(ReceiveData, FailuresLeaveTheDestinationUntouched)
{
    struct {
        const char *what;
        std::function<void(ReceiveCase &)> fault;
        uint8_t command;
        int capacity;
    } cases[] = {
        {"silence", [](ReceiveCase &r) { r.box.faults.silent = true; }, bcReadSettings, 32768},
        {"oversized block",
         [](ReceiveCase &r) {
             r.box.faults.oversized = {2, 1};
         },
         bcReadSettings, 32768},
        {"more blocks than the identification buffer holds",
         [](ReceiveCase &r) { r.box.faults.extraBlocks = 40; }, bcGetInformation, 512},
        {"more than the settings image holds", [](ReceiveCase &r) { r.box.image = pattern(40000); },
         bcReadSettings, 32768},
        {"silence from block 5",
         [](ReceiveCase &r) {
             r.box.faults.silence = {5, 1};
         },
         bcReadSettings, 32768},
        {"the host's ACK lost",
         [](ReceiveCase &r) {
             r.box.faults.lostAckFromHost = {2, 1};
         },
         bcReadSettings, 32768},
        {"pulled out at block 5",
         [](ReceiveCase &r) {
             r.box.faults.unplug = {5, 1};
         },
         bcReadSettings, 32768},
    };
    for (const auto &c : cases) {
        ReceiveCase rig;
        c.fault(rig);
        // The unplug fault is hooked to the path of the first enumerated device. If nothing is
        // enumerated, value(0) gives an empty entry.
        rig.transport.wireUnplugFaults(rig.transport.enumerate().value(0).path);
        const quint64 t0 = rig.time.now();
        EXPECT_FALSE(rig.read(c.command, c.capacity)) << c.what;
        // Even when the fault comes at block 5, the blocks taken before it never reach dest, so
        // data is written only after the whole transfer succeeds.
        EXPECT_TRUE(rig.untouched()) << c.what;
        EXPECT_FALSE(rig.ctx.isConnected) << c.what;
        // Every failure ends in well under five seconds of virtual time.
        EXPECT_LT(rig.time.now() - t0, 5000u) << c.what;
    }
}

TEST(ReceiveData, GarbageFromTheBoxIsNeverTaken)
{
    // Random payloads, many of them with the right start byte, command and a length byte
    // of any size: the transfer fails, nothing is written anywhere.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        ReceiveCase rig;
        rig.box.faults.silent = true;
        // The state is a linear congruential step seeded from the loop, so each seed repeats the
        // same 200 payloads, and only the top byte of each step is used.
        uint32_t state = seed;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return uint8_t(state >> 24);
        };
        for (int k = 0; k < 200; ++k) {
            uint8_t payload[64];
            for (uint8_t &b : payload)
                b = next();
            // Half the payloads get the expected start byte and command. Every fourth one also has
            // bytes 3 and 4 cleared.
            if (k % 2 == 0)
                payload[0] = 0xA5, payload[1] = bcReadSettings;
            if (k % 4 == 0)
                payload[3] = 0, payload[4] = 0;
            // The payloads arrive 3 ms apart, over 597 ms. The bytes are copied into a QByteArray
            // because the array goes out of scope before the event runs.
            rig.time.pump.post(quint64(3 * k), [&rig, p = QByteArray(reinterpret_cast<char *>(payload), 64)] {
                rig.ctx.slot().store(reinterpret_cast<const uint8_t *>(p.constData()), int(p.size()));
            });
        }
        EXPECT_FALSE(rig.read()) << seed;
        EXPECT_TRUE(rig.untouched()) << seed;
    }
}

TEST(ReceiveData, FiveSilentReadsEndTheCollection)
{
    ReceiveCase rig;
    rig.box.faults.silent = true;
    const quint64 t0 = rig.time.now();
    EXPECT_FALSE(rig.read());
    // Five reads of 150 ms each give 750 ms.
    EXPECT_EQ(rig.time.now() - t0, 750u);
}

TEST(ReceiveData, TheBoxNakMakesTheHostRequestAgainButNotForever)
{
    {
        ReceiveCase rig;
        rig.box.faults.nakStorm = 2;
        ASSERT_TRUE(rig.read());
        // Two NAKs then an answer make three requests in all.
        EXPECT_EQ(rig.box.stats.readRequests, 3);
        EXPECT_TRUE(rig.holdsImage());
    }
    ReceiveCase rig;
    rig.box.faults.nakStorm = -1;
    EXPECT_FALSE(rig.read());
    // An endless NAK storm stops after five requests and drops the connection.
    EXPECT_EQ(rig.box.stats.readRequests, 5);
    EXPECT_FALSE(rig.ctx.isConnected);
}

TEST(ReceiveData, StopsWhenTheOperationIsCancelled)
{
    ReceiveCase rig;
    rig.ctx.isBusy = false;
    EXPECT_FALSE(rig.read());
    // With isBusy cleared before the start, no request is sent and the connection is kept.
    EXPECT_EQ(rig.box.stats.readRequests, 0);
    EXPECT_TRUE(rig.ctx.isConnected); // nothing was asked

    ReceiveCase later;
    later.transport.latencyMs = 1;
    // Cancelling at 9 ms, after requests have gone out, drops the connection and still leaves dest
    // as it was.
    later.time.pump.post(9, [&later] { later.ctx.isBusy = false; });
    EXPECT_FALSE(later.read());
    EXPECT_FALSE(later.ctx.isConnected);
    EXPECT_TRUE(later.untouched());
}

TEST(ReceiveData, RecorderRecordsArriveInBatches)
{
    ReceiveCase rig;
    rig.box.records = SimBox::makeRecords(20);
    ASSERT_TRUE(rig.read(bcReadRecorder));
    ASSERT_EQ(rig.ctx.batches.size(), 2);
    // Recorder data arrives as batches in ctx.batches, the first of 192 bytes and the second with
    // the rest. The destination stays untouched and received stays 0.
    EXPECT_EQ(rig.ctx.batches[0], rig.box.records.left(192));
    EXPECT_EQ(rig.ctx.batches[1], rig.box.records.mid(192));
    EXPECT_EQ(rig.received, 0);
    EXPECT_TRUE(rig.untouched());

    // The request waits for the box's ACK; five missing ones end it.
    ReceiveCase silent;
    silent.box.faults.silent = true;
    EXPECT_FALSE(silent.read(bcReadRecorder));
    EXPECT_EQ(silent.box.stats.recorderRequests, 0);
    // The five writes are five requests that each went without the box's ACK, and the box counted
    // no recorder request.
    EXPECT_EQ(silent.writes().size(), 5);
}

} // namespace
