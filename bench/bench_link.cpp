// The box link against the simulated box with 1 ms per report each way:
// - the largest automatic settings read (4832 bytes: 302 full blocks and the closing one),
//   wall time against the protocol's floor (blocks x 2 ms) and CPU time during the read;
// - CPU time of the whole main window during 10 s of idle polling of an identified box.
// The box's reports travel on a delay line thread and are handed over like a device
// reader's, so the figures include the real event loop, queued calls and waits.
#include "app/window/frminterface.h"
#include "langinikeeper.h"
#include "link/blocktransfer.h"
#include "link/boxlink.h"
#include "platform/eventpump.h"
#include "platform/hidcontroller.h"
#include "simbox.h"
#include "simlinkcontext.h"
#include "simtransport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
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

void settingsRead()
{
    SimTransport transport;
    transport.latencyMs = 1;
    transport.keepWriteLog = false;
    transport.useDelayLine(true);
    SimBox box;
    box.applyPreset(QStringLiteral("car"));
    box.image = QByteArray(4832, '\x5A');
    transport.plug(&box);
    SimLinkContext ctx;
    ctx.type = QStringLiteral("CAR_ESC");
    std::unique_ptr<HidDevice> device(transport.open(transport.enumerate().value(0)));
    ctx.hidDevice = device.get();
    device->setInputHandler([&ctx](const uint8_t *d, int n) {
        ctx.slot().store(d, n);
        EventPump::instance().wake();
    });
    BoxLink link(ctx, EventPump::instance());
    BlockTransfer transfer(link);
    std::vector<uint8_t> image(32768);
    const int blocks = 4832 / 16 + 1;
    const double floorMs = blocks * 2.0;

    const int runs =
        qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;
    std::vector<double> ratios, cpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer wall;
        const double c0 = cpuSeconds();
        wall.start();
        int received = 0;
        const bool ok = transfer.receive(bcReadSettings, image.data(), int(image.size()), false, &received);
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        const double cpuMs = (cpuSeconds() - c0) * 1000;
        if (!ok || received != 4832) {
            std::printf("settings read failed (run %d)\n", run + 1);
            return;
        }
        ratios.push_back(ms / floorMs);
        cpu.push_back(100.0 * cpuMs / ms);
        std::printf(
            "settings read %d: %d blocks in %.1f ms (floor %.0f ms): ratio %.3f, CPU %.1f%% of a core\n",
            run + 1, blocks, ms, floorMs, ms / floorMs, 100.0 * cpuMs / ms);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("settings read, median: ratio %.3f (goal <= 1.10), CPU %.1f%% (goal < 20%%)\n",
                ratios[ratios.size() / 2], cpu[cpu.size() / 2]);
}

void idlePolling(const QString &programFolder)
{
    SimTransport transport;
    transport.latencyMs = 1;
    transport.keepWriteLog = false;
    transport.useDelayLine(true);
    SimBox box;
    transport.plug(&box);
    HidController::setTransportOverride(&transport);
    TfrmInterface::SetProgramFolder(programFolder);
    const LangIniKeeper keep(programFolder);
    auto window = std::make_unique<TfrmInterface>();
    // Identification and the automatic read first.
    QElapsedTimer wait;
    wait.start();
    while (!(window->session().connected() && window->session().settingsRead() &&
             !window->session().polling()) &&
           wait.elapsed() < 10000)
        EventPump::instance().waitMilliseconds(50);
    if (!window->session().connected()) {
        std::printf("idle polling: the box was not identified\n");
        return;
    }
    const int handshakes = box.stats.handshakes;
    const double c0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    const double cpuMs = (cpuSeconds() - c0) * 1000;
    std::printf("idle polling: %d handshakes in %.0f ms, CPU %.2f%% of a core (goal < 1%%)\n",
                box.stats.handshakes - handshakes, ms, 100.0 * cpuMs / ms);
    window.reset();
    HidController::setTransportOverride(nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    settingsRead();
    idlePolling(QCoreApplication::applicationDirPath());
    return 0;
}
