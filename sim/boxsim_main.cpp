// quendral-boxsim: a simulated program box with a controller attached, served over the
// virtual box socket the program connects to when QUENDRAL_VIRTUAL_BOX is set.
#include "boxsimoptions.h"
#include "platform/eventpump.h"
#include "simbox.h"
#include "socketserver.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
// A self-pipe: the signal handler writes to the write end and the event loop watches the read end;
// both stay -1 if pipe() fails.
int g_signalPipe[2] = {-1, -1};
// Only write() is called here, since it may run in a signal handler where Qt calls may not; its
// result is ignored, as nothing can be done if it fails.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

// Exits with 2 on bad arguments, 0 after --help, 1 when the socket cannot be listened on, and
// otherwise with the event loop's result.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SimBox box;
    BoxSimOptions options;
    QString error;
    if (!ParseBoxSimArguments(app.arguments().mid(1), box, options, &error)) {
        std::fprintf(stderr, "quendral-boxsim: %s\n(see --help)\n", qPrintable(error));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(BoxSimUsage()), stdout);
        return 0;
    }
    if (options.verbose)
        box.log = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };

    BoxSocketServer server(box, options.socketPath, options.latencyMs);
    // Runs when the box is pulled out; a non-negative replugAfterMs posts the replug after that
    // many milliseconds. The lambdas hold server and box by reference, and both live until main
    // returns.
    box.onUnplug = [&server, &box] {
        server.unplug();
        std::fprintf(stderr, "quendral-boxsim: box pulled out\n");
        if (box.faults.replugAfterMs >= 0)
            EventPump::instance().post(quint64(box.faults.replugAfterMs), [&server] {
                server.replug();
                std::fprintf(stderr, "quendral-boxsim: box plugged in again\n");
            });
    };
    // A negative swapAfterMs means no swap; the preset name is captured by value.
    if (options.swapAfterMs >= 0)
        EventPump::instance().post(quint64(options.swapAfterMs), [&box, preset = options.swapPreset] {
            box.swapController(preset);
            std::fprintf(stderr, "quendral-boxsim: another controller behind the box: %s / %s / %s\n",
                         qPrintable(box.identity.deviceType), qPrintable(box.identity.hardware),
                         qPrintable(box.identity.firmware));
        });
    if (!server.listen(&error)) {
        std::fprintf(stderr, "quendral-boxsim: %s\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&server, &BoxSocketServer::clientConnected,
                     [] { std::fprintf(stderr, "quendral-boxsim: program connected\n"); });

    // SIGINT and SIGTERM end the event loop, so the socket path is removed on the way out.
    if (::pipe(g_signalPipe) == 0) {
        // Parented to app; a byte arriving on the pipe makes the notifier fire, which quits the
        // loop.
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    // Flushed so that a process reading stdout through a pipe sees this line before the loop
    // starts.
    std::printf("quendral-boxsim: listening at %s (%s / %s / %s)\n", qPrintable(options.socketPath),
                qPrintable(box.identity.deviceType), qPrintable(box.identity.hardware),
                qPrintable(box.identity.firmware));
    std::fflush(stdout);
    return app.exec();
}
