/*
 * Presents plugged SimBoxes to the program as HID devices. Each plug makes a Slot under a new path
 * "sim:N"; enumerate lists the present slots in plug order, and open hands out a SimHidDevice
 * whose writes land in deviceWrite, which passes the report to the box after latencyMs on the
 * event pump, or at once when the delay line is on. The box answers through the sender installed
 * by plug, so replies reach deliverToHost, which posts them to the open device on the pump or
 * schedules them on the delay line behind a DeviceGate. Unplug and replug only flip the slot's
 * presence and reset the box, and every change is announced by devicesChanged on a later pump
 * turn.
 */
#include "simtransport.h"

#include "delayline.h"
#include "platform/eventpump.h"
#include "simbox.h"

#include <mutex>

namespace
{

class SimHidDevice;

// Lets the delay line's thread reach a device that the GUI thread may release meanwhile.
struct DeviceGate {
    // Guards `device`: the destructor clears it under this lock, so a delivery on the delay line
    // either finishes first or finds null.
    std::mutex mutex;
    SimHidDevice *device = nullptr;
};

class SimHidDevice final : public HidDevice
{
public:
    // The gate is shared with the slot and with every scheduled delivery, so it outlives the
    // device it points to.
    SimHidDevice(const HidDeviceInfo &info, SimTransport *transport)
        : HidDevice(info), gate(std::make_shared<DeviceGate>()), m_transport(transport)
    {
        gate->device = this;
    }
    bool isReadWrite() const override { return true; }
    bool write(const uint8_t *report, int length) override
    {
        // The transport is held by QPointer, so a device left over after the transport is gone
        // refuses every write; otherwise deviceWrite decides by the slot found under this path.
        return m_transport && m_transport->deviceWrite(info().path, report, length);
    }
    // `readerThread` is true only for deliveries from the delay line's thread.
    void fromBox(const QByteArray &payload, bool readerThread)
    {
        if (readerThread)
            handOverFromReader(payload);
        else
            handOverOnGuiThread(payload);
    }
    ~SimHidDevice() override
    {
        stopHandOver();
        // Clearing the pointer only after stopHandOver and under the lock means a delivery already
        // inside the lock completes before the device goes away.
        std::lock_guard lock(gate->mutex);
        gate->device = nullptr;
    }

    std::shared_ptr<DeviceGate> gate;

private:
    QPointer<SimTransport> m_transport;
};

} // namespace

// A slot owns neither its box nor its device: both are QPointers and read as null once destroyed,
// which every use checks.
struct SimTransport::Slot {
    QPointer<SimBox> box;
    Options options;
    HidDeviceInfo info;
    bool present = true;
    QPointer<HidDevice> device; // the open device of this box
    std::shared_ptr<DeviceGate> gate;
};

SimTransport::SimTransport(QObject *parent) : HidTransport(parent) {}

SimTransport::~SimTransport() = default;

void SimTransport::useDelayLine(bool on)
{
    if (on && !m_line)
        m_line = std::make_unique<DelayLine>();
    else if (!on)
        m_line.reset();
}

QString SimTransport::plug(SimBox *box, const Options &options)
{
    // The counter only grows and slots are never removed, so each plug gets a path no earlier box
    // used, starting at "sim:0".
    const QString path = QStringLiteral("sim:%1").arg(m_next++);
    auto slot = std::make_shared<Slot>();
    slot->box = box;
    slot->options = options;
    slot->info = {path, options.vendorId, options.productId, options.productName};
    m_slots.insert(path, slot);
    m_order.append(path);
    // Reset before the sender is installed, so whatever transfer the box had in progress from
    // earlier use is forgotten.
    box->reset();
    box->setSender([this, path](const QByteArray &payload) { deliverToHost(path, payload); });
    wireUnplugFaults(path);
    changed();
    return path;
}

void SimTransport::wireUnplugFaults(const QString &path)
{
    const auto slot = m_slots.value(path);
    if (!slot || !slot->box)
        return;
    QPointer<SimTransport> self(this);
    // The box can outlive the transport, so the callback checks `self`; a replug is posted only
    // when replugAfterMs is 0 or more, e.g. 500 brings it back 500 ms of pump time later.
    slot->box->onUnplug = [self, path, box = slot->box] {
        if (!self)
            return;
        self->unplug(path);
        if (box && box->faults.replugAfterMs >= 0)
            EventPump::instance().post(quint64(box->faults.replugAfterMs), [self, path] {
                if (self)
                    self->replug(path);
            });
    };
}

void SimTransport::unplug(const QString &path)
{
    // Only a present slot is pulled, so a second unplug neither resets the box again nor announces
    // a change.
    if (const auto slot = m_slots.value(path); slot && slot->present) {
        slot->present = false;
        if (slot->box)
            slot->box->reset();
        changed();
    }
}

void SimTransport::replug(const QString &path)
{
    if (const auto slot = m_slots.value(path); slot && !slot->present) {
        slot->present = true;
        if (slot->box)
            slot->box->reset();
        changed();
    }
}

void SimTransport::changed()
{
    QPointer<SimTransport> self(this);
    // Posted with no delay so devicesChanged fires from the pump, never inside plug, unplug or
    // replug themselves.
    EventPump::instance().post(0, [self] {
        if (self)
            emit self->devicesChanged();
    });
}

QList<HidDeviceInfo> SimTransport::enumerate()
{
    QList<HidDeviceInfo> found;
    // m_order keeps plug order, which the QHash does not.
    for (const QString &path : m_order)
        if (const auto slot = m_slots.value(path); slot->present)
            found.append(slot->info);
    return found;
}

HidDevice *SimTransport::open(const HidDeviceInfo &info)
{
    const auto slot = m_slots.value(info.path);
    // A missing, pulled or read-only slot still yields a device object, one that is not open.
    if (!slot || !slot->present || !slot->options.readWrite)
        return new UnopenedHidDevice(info);
    auto *device = new SimHidDevice(info, this);
    // A later open replaces the slot's device, so replies go only to the newest one.
    slot->device = device;
    slot->gate = device->gate;
    return device;
}

bool SimTransport::deviceWrite(const QString &path, const uint8_t *report, int length)
{
    const auto slot = m_slots.value(path);
    if (!slot || !slot->present || !slot->box)
        return false;
    // `writes` counts every write that reaches a present box, refused ones included.
    ++writes;
    const QByteArray bytes(reinterpret_cast<const char *>(report), length);
    // With failWrites at 2, the next two writes are logged with ok false, return false and never
    // reach the box.
    const bool refused = failWrites > 0;
    if (keepWriteLog)
        writeLog.append({EventPump::instance().tickCount(), bytes, !refused});
    if (refused) {
        --failWrites;
        return false;
    }
    QPointer<SimBox> box = slot->box;
    auto toBox = [box, bytes] {
        if (box)
            box->receiveReport(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    };
    if (m_line) {
        // The box answers at once and its reply travels both ways on the delay line: the
        // same timing as a box that takes no time to think, without waking this thread for
        // the box in between (a real box runs on its own hardware).
        toBox();
    } else {
        // Even with latencyMs 0 the report is posted, so the box answers only after the write has
        // returned.
        EventPump::instance().post(quint64(latencyMs), toBox);
    }
    return true;
}

void SimTransport::deliverToHost(const QString &path, const QByteArray &payload)
{
    const auto slot = m_slots.value(path);
    // A reply is dropped when the box is pulled or no open device remains.
    if (!slot || !slot->present || !slot->device)
        return;
    QPointer<HidDevice> device = slot->device;
    if (m_line) {
        // Like a device's reader thread: hands over from its own thread.
        m_line->schedule(std::chrono::milliseconds(2 * latencyMs), [gate = slot->gate, payload] {
            std::lock_guard lock(gate->mutex);
            if (gate->device)
                gate->device->fromBox(payload, true);
        });
        return;
    }
    EventPump::instance().post(quint64(latencyMs), [device, payload] {
        // The slot's device only ever comes from open's SimHidDevice, so the cast holds.
        if (device)
            static_cast<SimHidDevice *>(device.data())->fromBox(payload, false);
    });
}
