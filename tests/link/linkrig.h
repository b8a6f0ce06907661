#pragma once
// Test rig for the box link: a plain link over a simulated box on virtual time.
#include "link/blocktransfer.h"
#include "link/boxlink.h"
#include "platform/eventpump.h"
#include "simbox.h"
#include "simlinkcontext.h"
#include "simtransport.h"

#include <memory>

// Installs a virtual pump for the lifetime of the scope.
struct VirtualTime {
    VirtualEventPump pump;
    VirtualTime() { EventPump::setInstance(&pump); }
    ~VirtualTime() { EventPump::setInstance(nullptr); }
    quint64 now() const { return pump.tickCount(); }
};

// The owner's side of a plain link: fields a test can set and read.
class TestLinkContext : public SimLinkContext
{
public:
    void transferLamp(bool on) override { lampOn = on; }
    void advanceProgress(int bytes) override { progress += bytes; }
    void setProgress(int value) override { progress = value; }
    void recorderBatch(const uint8_t *data, int size) override
    {
        batches.append(QByteArray(reinterpret_cast<const char *>(data), size));
    }

    bool lampOn = false;
    int progress = 0;
    QList<QByteArray> batches;
};

// One simulated box, opened, its payloads going into the context's slot.
struct PlainLinkRig {
    VirtualTime time;
    SimTransport transport;
    SimBox box;
    TestLinkContext ctx;
    std::unique_ptr<HidDevice> device;
    BoxLink link{ctx, time.pump};
    BlockTransfer transfer{link};

    PlainLinkRig()
    {
        const QString path = transport.plug(&box);
        device.reset(transport.open(transport.enumerate().value(0)));
        ctx.hidDevice = device.get();
        device->setInputHandler([this](const uint8_t *d, int n) {
            ctx.slot().store(d, n);
            EventPump::instance().wake();
        });
        time.pump.runAll(0);
        Q_UNUSED(path);
    }
    // Packets the host wrote (report id dropped), with their times.
    QList<SimTransport::Write> writes() const { return transport.writeLog; }
};
