// A firmware upgrade with the largest sample image against the simulated box with 1 ms per
// report each way: wall time against the protocol's floor (every block's round trip plus the
// fixed waits: 50 ms before each handshake, 2500 ms after each part, the 100 ms before the
// return check) and CPU time while the blocks go out. The box's reports travel on a delay
// line thread and are handed over like a device reader's.
#include "link/boxlink.h"
#include "link/firmwareimage.h"
#include "link/firmwaretransfer.h"
#include "link/settingsdb.h"
#include "platform/eventpump.h"
#include "platform/sqlitedb.h"
#include "simbox.h"
#include "simlinkcontext.h"
#include "simtransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace
{

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Largest {
    FirmwareSource source;
    FirmwareImage image;
};

Largest largestSampleImage(const QString &folder)
{
    Largest best;
    for (const QString &path : FindSettingsDatabases(folder)) {
        SqliteDb db;
        if (!db.open(path))
            continue;
        SqliteStatement rows(db,
                             "select b.name, c.title, a.bootloader_version from software a join controller b "
                             "on a.controller_key=b.key join splash c on b.splash_key=c.key");
        while (rows.ok() && rows.step() == SqliteStatement::Row) {
            const FirmwareSource s{path, rows.columnText(1), rows.columnText(0), rows.columnText(2), {},
                                   false};
            FirmwareImage image = PrepareFirmwareImage(s);
            if (image.error.isEmpty() &&
                image.part1.size() + image.part2.size() > best.image.part1.size() + best.image.part2.size())
                best = {s, image};
        }
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Largest largest = largestSampleImage(QCoreApplication::applicationDirPath());
    if (largest.image.part1.isEmpty()) {
        std::printf("firmware upgrade: no sample image beside the program\n");
        return 1;
    }
    const int b1 = int(largest.image.part1.size()), b2 = int(largest.image.part2.size());
    const int blocks1 = b1 / 16 + 1, blocks2 = b2 / 16 + 1;
    const double roundTrip = 2.0;
    const double fixedMs = 2 * (FirmwareTransfer::kAttemptPauseMs + FirmwareTransfer::kRestartPauseMs) +
                           FirmwareTransfer::kComebackPassMs;
    // Three handshakes (part 1, the return check, part 2) and every block, each one round trip.
    const double floorMs = fixedMs + roundTrip * (3 + blocks1 + blocks2);

    SimTransport transport;
    transport.latencyMs = 1;
    transport.keepWriteLog = false;
    transport.useDelayLine(true);
    SimBox box;
    box.identity.deviceType = largest.source.deviceType;
    box.identity.hardware = largest.source.hardware;
    transport.plug(&box);
    SimLinkContext ctx;
    ctx.type = largest.source.deviceType;
    std::unique_ptr<HidDevice> device(transport.open(transport.enumerate().value(0)));
    ctx.hidDevice = device.get();
    device->setInputHandler([&ctx](const uint8_t *d, int n) {
        ctx.slot().store(d, n);
        EventPump::instance().wake();
    });
    BoxLink link(ctx, EventPump::instance());

    std::printf("firmware upgrade: %s %s, parts of %d and %d bytes (%d + %d blocks)\n",
                qPrintable(largest.source.deviceType), qPrintable(largest.source.version), b1, b2, blocks1,
                blocks2);
    const int runs =
        qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
    std::vector<double> ratios, cpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer wall;
        // Wall and CPU time at the start and end of each part's blocks.
        double blockWall = 0, blockCpu = 0, markWall = 0, markCpu = 0;
        bool inPart = false;
        auto progress = [&](int value, int maximum) {
            const double now = double(wall.nsecsElapsed()) / 1e6, c = cpuSeconds() * 1000;
            const bool partDone = value == b1 || value == maximum;
            if (!inPart && value > 0 && !partDone) {
                inPart = true;
                markWall = now;
                markCpu = c;
            } else if (inPart && partDone) {
                inPart = false;
                blockWall += now - markWall;
                blockCpu += c - markCpu;
            }
        };
        ctx.isConnected = true;
        wall.start();
        const double c0 = cpuSeconds();
        const QString result = SendFirmwareImage(link, largest.image, progress);
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        const double cpuMs = (cpuSeconds() - c0) * 1000;
        if (!result.isEmpty()) {
            std::printf("firmware upgrade failed (run %d): %s\n", run + 1, qPrintable(result));
            return 1;
        }
        ratios.push_back(ms / floorMs);
        cpu.push_back(blockWall > 0 ? 100.0 * blockCpu / blockWall : 0);
        // The fixed waits dominate the floor; the handshakes and blocks alone show the link's own overhead.
        std::printf("upgrade %d: %.1f ms (floor %.1f ms): ratio %.3f (handshakes and blocks alone %.3f); CPU "
                    "%.1f%% of a core while blocks go out, %.1f%% over the whole upgrade\n",
                    run + 1, ms, floorMs, ms / floorMs, (ms - fixedMs) / (floorMs - fixedMs), cpu.back(),
                    100.0 * cpuMs / ms);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("firmware upgrade, median: ratio %.3f (goal <= 1.10), CPU %.1f%% (goal < 20%%)\n",
                ratios[ratios.size() / 2], cpu[cpu.size() / 2]);
    return 0;
}
