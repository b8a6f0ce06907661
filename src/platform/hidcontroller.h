#pragma once
// The HID controller of the main window: enumerates the devices of its transports, checks
// devices out (opens them; it keeps them until they are released) and raises one
// device-change notice per arrival or removal, always from the event loop. It posts the
// first notice itself when it is created, so the first scan runs once events are pumped.
#include "platform/hidtransport.h"

#include <QList>
#include <vector>

class HidController : public QObject
{
    Q_OBJECT
public:
    // Transports: hidapi, plus the virtual box when QUENDRAL_VIRTUAL_BOX is set, unless a
    // test has installed its own.
    explicit HidController(QObject *parent = nullptr);
    ~HidController() override;

    // Tests: the only transport of controllers created afterwards (nullptr: the real ones).
    static void setTransportOverride(HidTransport *transport);

    // Every device of every transport.
    QList<HidDeviceInfo> enumerate();
    // Opens a device of the last enumeration; the controller owns it until release().
    HidDevice *checkOut(const HidDeviceInfo &info);
    void release(HidDevice *device);

signals:
    void deviceChange();

private:
    void postDeviceChange();

    std::vector<HidTransport *> m_transports;
    QList<QPair<QString, HidTransport *>> m_lastScan; // device path -> its transport
    QList<HidDevice *> m_checkedOut;
    bool m_changePosted = false;
};
