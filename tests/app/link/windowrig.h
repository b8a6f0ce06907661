#pragma once
// The main window with simulated boxes plugged into its HID controller, on virtual time.
#include "app/progresswindow.h"
#include "app/window/frminterface.h"
#include "link/linkrig.h"
#include "platform/hidcontroller.h"
#include "support/programfolder.h"

// The main window with a simulated transport, on virtual time.
struct WindowRig {
    ProgramFolder folder;
    VirtualTime time;
    SimTransport transport;
    std::unique_ptr<TfrmInterface> w;

    WindowRig() { HidController::setTransportOverride(&transport); }
    ~WindowRig()
    {
        w.reset();
        HidController::setTransportOverride(nullptr);
    }
    TfrmInterface &start()
    {
        w = std::make_unique<TfrmInterface>();
        return *w;
    }
    void run(quint64 ms) { time.pump.advance(ms); }
    // The window started with `box` plugged in, after `ms` of polling (identified by then).
    TfrmInterface &startWith(SimBox &box, quint64 ms = 1000)
    {
        transport.plug(&box);
        start();
        run(ms);
        return *w;
    }
    // Writes of the host that were handshakes, by time.
    QList<quint64> handshakeTimes() const
    {
        QList<quint64> times;
        for (const auto &write : transport.writeLog)
            if (write.report.size() > 4 && uint8_t(write.report[2]) == 0 && uint8_t(write.report[3]) == 0xFF)
                times << write.at;
        return times;
    }
    int writesOfCommand(uint8_t code) const
    {
        int n = 0;
        for (const auto &write : transport.writeLog)
            if (write.report.size() > 2 && uint8_t(write.report[2]) == code)
                ++n;
        return n;
    }
};
