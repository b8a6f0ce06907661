#pragma once
// HID devices through hidapi's hidraw backend, with libudev's monitor announcing arrivals
// and removals of hidraw nodes.
#include "platform/hidtransport.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

class HidapiTransport final : public HidTransport
{
    Q_OBJECT
public:
    explicit HidapiTransport(QObject *parent = nullptr);
    ~HidapiTransport() override;

    QList<HidDeviceInfo> enumerate() override;
    HidDevice *open(const HidDeviceInfo &info) override;

private:
    void readMonitor();

    bool m_initialised = false;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
