/*
 * Builds the controller's transports (a test override alone, or hidapi plus a virtual-box
 * transport when the environment names a path) and merges their enumerations into one list. It
 * remembers which transport found each path, so checkOut() opens the device through that
 * transport. Every devicesChanged signal from any transport funnels into postDeviceChange, which
 * coalesces them into one deviceChange posted to the event pump. Devices opened by checkOut stay
 * in m_checkedOut until release() or the controller's destructor deletes them.
 */
#include "platform/hidcontroller.h"

#include "platform/eventpump.h"
#include "platform/hidapitransport.h"
#include "platform/virtualboxtransport.h"

#include <QPointer>

namespace
{
HidTransport *g_override = nullptr;
} // namespace

void HidController::setTransportOverride(HidTransport *transport)
{
    g_override = transport;
}

HidController::HidController(QObject *parent) : QObject(parent)
{
    if (g_override) {
        m_transports.push_back(g_override);
    } else {
        m_transports.push_back(new HidapiTransport(this));
        const QString virtualBox = VirtualBoxTransport::pathFromEnvironment();
        if (!virtualBox.isEmpty())
            m_transports.push_back(new VirtualBoxTransport(virtualBox, this));
    }
    for (HidTransport *t : m_transports)
        connect(t, &HidTransport::devicesChanged, this, &HidController::postDeviceChange);
    // Posted, not emitted: while the constructor runs, nothing can be connected to deviceChange
    // yet.
    postDeviceChange();
}

HidController::~HidController()
{
    qDeleteAll(m_checkedOut);
}

void HidController::postDeviceChange()
{
    // Several notices before the scan runs make one scan.
    if (m_changePosted)
        return;
    m_changePosted = true;
    QPointer<HidController> self(this);
    EventPump::instance().post(0, [self] {
        if (!self)
            return;
        self->m_changePosted = false;
        emit self->deviceChange();
    });
}

QList<HidDeviceInfo> HidController::enumerate()
{
    QList<HidDeviceInfo> all;
    m_lastScan.clear();
    for (HidTransport *t : m_transports)
        for (const HidDeviceInfo &info : t->enumerate()) {
            all.append(info);
            m_lastScan.append({info.path, t});
        }
    return all;
}

HidDevice *HidController::checkOut(const HidDeviceInfo &info)
{
    // Only paths from the most recent enumerate() are found; a device missing from that scan
    // yields nullptr.
    for (const auto &[path, transport] : m_lastScan)
        if (path == info.path) {
            HidDevice *device = transport->open(info);
            m_checkedOut.append(device);
            return device;
        }
    return nullptr;
}

void HidController::release(HidDevice *device)
{
    if (m_checkedOut.removeOne(device))
        delete device;
}
