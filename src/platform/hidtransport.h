#pragma once
// The HID layer the box link runs on: devices found by a transport, opened for reading and
// writing, written one 65-byte output report at a time, and delivering each input report's
// payload (without its report id) on the GUI thread. Transports report arrivals and removals.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

struct HidDeviceInfo {
    QString path; // unique per device and transport
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString productName;
};

class HidDevice : public QObject
{
    Q_OBJECT
public:
    using InputHandler = std::function<void(const uint8_t *payload, int size)>;

    explicit HidDevice(const HidDeviceInfo &info, QObject *parent = nullptr);
    ~HidDevice() override;

    const HidDeviceInfo &info() const { return m_info; }
    // Opened with read and write access (only then can replies arrive).
    virtual bool isReadWrite() const = 0;
    // Bytes of an output report including the report id.
    virtual int outputReportLength() const { return 65; }
    // Writes one output report (report id first); false when the device refused it.
    virtual bool write(const uint8_t *report, int length) = 0;

    // GUI thread. Without a handler, input is dropped.
    void setInputHandler(InputHandler handler);
    // GUI thread: the payload handed over last has been taken (or dropped), so the next one
    // may follow at once.
    void inputTaken();

    // Time a reader waits for an untaken payload before the next one overwrites it.
    static constexpr int kUntakenWaitMs = 10;

protected:
    // Reader threads: waits up to kUntakenWaitMs while the last payload is untaken, then
    // hands this one to the GUI thread with a queued call.
    void handOverFromReader(const QByteArray &payload);
    // Producers on the GUI thread (simulated boxes, virtual time): the same rule, without
    // blocking: a payload waits in a queue until the last one is taken or the wait is over.
    void handOverOnGuiThread(const QByteArray &payload);
    // Readers stop: wakes a reader blocked in handOverFromReader.
    void stopHandOver();

private:
    void deliver(const QByteArray &payload);
    void flushPending();

    HidDeviceInfo m_info;
    InputHandler m_handler;
    std::mutex m_mutex;
    std::condition_variable m_taken;
    bool m_untaken = false;
    bool m_stopping = false;
    // GUI-thread producers only.
    std::deque<QByteArray> m_pending;
    quint64 m_frontSince = 0;
    quint64 m_flushTimer = 0;
};

class HidTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Every HID device this transport can reach.
    virtual QList<HidDeviceInfo> enumerate() = 0;
    // Opens a device found by enumerate(); never null: a device that could not be opened
    // for reading and writing says so through isReadWrite() and refuses writes.
    virtual HidDevice *open(const HidDeviceInfo &info) = 0;

signals:
    // A device arrived or went away (GUI thread).
    void devicesChanged();
};

// A device that could not be opened: listed, never written, never heard.
class UnopenedHidDevice final : public HidDevice
{
public:
    using HidDevice::HidDevice;
    bool isReadWrite() const override { return false; }
    bool write(const uint8_t *, int) override { return false; }
};
