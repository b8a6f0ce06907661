#pragma once
// Simulated boxes as a HID transport for the program's own code: boxes are plugged in and
// pulled out by the test, reports travel through the event pump (virtual time) or, for
// benchmarks, through a delay line thread like a real device's reader.
#include "platform/hidtransport.h"

#include <QHash>
#include <QPointer>
#include <memory>

class DelayLine;
class SimBox;

class SimTransport final : public HidTransport
{
    Q_OBJECT
public:
    static constexpr quint16 kVendorId = 0x10C4;
    static constexpr quint16 kProductId = 0x82CD;

    explicit SimTransport(QObject *parent = nullptr);
    ~SimTransport() override;

    struct Options {
        quint16 vendorId = kVendorId;
        quint16 productId = kProductId;
        QString productName = QStringLiteral("USB Program Box");
        bool readWrite = true; // false: found, but cannot be opened for reading and writing
    };
    // Plugs a box in (a device change follows); returns its path. The box stays the
    // caller's.
    QString plug(SimBox *box, const Options &options);
    QString plug(SimBox *box) { return plug(box, Options()); }
    // Pulls the box out: its open device refuses writes and goes silent.
    void unplug(const QString &path);
    // Plugs a pulled box in again.
    void replug(const QString &path);
    // Takes effect on every box of this transport: the box pulls itself out when its fault says
    // so, and comes back after the fault's delay.
    void wireUnplugFaults(const QString &path);

    // Time each report takes, each way.
    int latencyMs = 0;
    // Reports travel on a thread with real time (benchmarks) instead of the event pump; the
    // box then answers at once and its reply arrives after both ways (2 x latencyMs).
    void useDelayLine(bool on);
    // The next n writes fail.
    int failWrites = 0;
    int writes = 0;
    // Every write of the host, with the pump's time; `ok` false for a refused one.
    struct Write {
        quint64 at;
        QByteArray report;
        bool ok;
    };
    QList<Write> writeLog;
    bool keepWriteLog = true;

    QList<HidDeviceInfo> enumerate() override;
    HidDevice *open(const HidDeviceInfo &info) override;

    // Internal: a write of an open device.
    bool deviceWrite(const QString &path, const uint8_t *report, int length);

private:
    struct Slot;
    void deliverToHost(const QString &path, const QByteArray &payload);
    void changed();

    QHash<QString, std::shared_ptr<Slot>> m_slots;
    QStringList m_order;
    int m_next = 0;
    std::unique_ptr<DelayLine> m_line;
};
