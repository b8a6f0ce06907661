#include "platform/hidapitransport.h"

#include <QSet>
#include <QSocketNotifier>
#include <atomic>
#include <cstdio>
#include <hidapi.h>
#include <libudev.h>
#include <thread>

namespace
{

// Thread sleep time of the device reader: the longest a read waits before it looks at its
// stop flag again.
constexpr int kReaderSleepMs = 20;

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

class HidapiDevice final : public HidDevice
{
public:
    HidapiDevice(const HidDeviceInfo &info, hid_device *handle) : HidDevice(info), m_handle(handle)
    {
        m_reader = std::thread([this] { readLoop(); });
    }
    ~HidapiDevice() override
    {
        m_stop = true;
        stopHandOver();
        m_reader.join();
        hid_close(m_handle);
    }
    bool isReadWrite() const override { return true; }
    bool write(const uint8_t *report, int length) override
    {
        return hid_write(m_handle, report, size_t(length)) == length;
    }

private:
    // hid_read_timeout is the one call hidapi allows on its own thread beside the writer.
    void readLoop()
    {
        uint8_t buffer[kReportBytes];
        while (!m_stop) {
            const int n = hid_read_timeout(m_handle, buffer, sizeof buffer, kReaderSleepMs);
            if (n < 0)
                break; // unplugged: the udev monitor reports the removal
            if (n > 1) // drop the report id
                handOverFromReader(QByteArray(reinterpret_cast<const char *>(buffer + 1), n - 1));
        }
    }

    static constexpr int kReportBytes = 65;
    hid_device *m_handle;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

} // namespace

HidapiTransport::HidapiTransport(QObject *parent) : HidTransport(parent)
{
    m_initialised = hid_init() == 0;
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(m_monitor) >= 0) {
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &HidapiTransport::readMonitor);
    }
}

HidapiTransport::~HidapiTransport()
{
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
    // hid_exit is left to process end: other transports' devices may still be open.
}

void HidapiTransport::readMonitor()
{
    bool changed = false;
    while (udev_device *dev = udev_monitor_receive_device(m_monitor)) {
        changed = true;
        udev_device_unref(dev);
    }
    if (changed)
        emit devicesChanged();
}

QList<HidDeviceInfo> HidapiTransport::enumerate()
{
    QList<HidDeviceInfo> found;
    if (!m_initialised)
        return found;
    hid_device_info *all = hid_enumerate(0, 0);
    for (hid_device_info *d = all; d; d = d->next)
        found.append(
            {QString::fromLocal8Bit(d->path), d->vendor_id, d->product_id, fromWide(d->product_string)});
    hid_free_enumeration(all);
    return found;
}

HidDevice *HidapiTransport::open(const HidDeviceInfo &info)
{
    const QByteArray path = info.path.toLocal8Bit();
    if (hid_device *handle = hid_open_path(path.constData()))
        return new HidapiDevice(info, handle);
    // Usually a permission problem: say so once per device node.
    static QSet<QString> reported;
    if (!reported.contains(info.path)) {
        reported.insert(info.path);
        std::fprintf(
            stderr,
            "quendral: the program box at %s was found but cannot be opened for reading and writing; "
            "install the udev rule dist/70-quendral-program-box.rules and plug the box in again\n",
            path.constData());
    }
    return new UnopenedHidDevice(info);
}
