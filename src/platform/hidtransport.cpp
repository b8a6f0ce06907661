/*
 * Hands input payloads to the GUI thread with flow control for one payload at a time. m_untaken
 * marks a payload that was delivered but not yet acknowledged through inputTaken(), and a new
 * payload waits up to kUntakenWaitMs for that acknowledgement before going ahead anyway. Reader
 * threads block on the condition variable. GUI-thread producers instead queue in m_pending and
 * retry from a timer posted to the event pump. stopHandOver releases blocked readers.
 */
#include "platform/hidtransport.h"

#include "platform/eventpump.h"

#include <QPointer>
#include <chrono>

HidDevice::HidDevice(const HidDeviceInfo &info, QObject *parent) : QObject(parent), m_info(info) {}

// A flush still posted finds the device gone through its guard.
HidDevice::~HidDevice() = default;

void HidDevice::setInputHandler(InputHandler handler)
{
    m_handler = std::move(handler);
    // Clearing the handler counts as taking the last payload, so no reader or queued payload keeps
    // waiting for an acknowledgement that cannot come.
    if (!m_handler)
        inputTaken();
}

void HidDevice::inputTaken()
{
    {
        std::lock_guard lock(m_mutex);
        m_untaken = false;
    }
    m_taken.notify_all();
    if (!m_pending.empty())
        flushPending();
}

void HidDevice::stopHandOver()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_taken.notify_all();
}

void HidDevice::handOverFromReader(const QByteArray &payload)
{
    {
        std::unique_lock lock(m_mutex);
        m_taken.wait_for(lock, std::chrono::milliseconds(kUntakenWaitMs),
                         [this] { return !m_untaken || m_stopping; });
        if (m_stopping)
            return;
        m_untaken = true;
    }
    // The device object is the context: once it is gone, queued payloads are dropped.
    QMetaObject::invokeMethod(
        this, [this, payload] { deliver(payload); }, Qt::QueuedConnection);
}

void HidDevice::handOverOnGuiThread(const QByteArray &payload)
{
    m_pending.push_back(payload);
    if (m_pending.size() == 1)
        m_frontSince = EventPump::instance().tickCount();
    flushPending();
}

void HidDevice::flushPending()
{
    EventPump &pump = EventPump::instance();
    while (!m_pending.empty()) {
        bool untaken;
        {
            std::lock_guard lock(m_mutex);
            untaken = m_untaken;
        }
        const quint64 now = pump.tickCount();
        // Example: the front payload is queued at tick 100 while the last one is untaken; at tick
        // 104 a timer is posted for 6 ms, and at 110 the payload goes out regardless.
        if (untaken && now < m_frontSince + kUntakenWaitMs) {
            if (!m_flushTimer) {
                QPointer<HidDevice> self(this);
                m_flushTimer = pump.post(m_frontSince + kUntakenWaitMs - now, [self] {
                    if (!self)
                        return;
                    self->m_flushTimer = 0;
                    self->flushPending();
                });
            }
            return;
        }
        const QByteArray payload = m_pending.front();
        m_pending.pop_front();
        m_frontSince = now;
        {
            std::lock_guard lock(m_mutex);
            m_untaken = true;
        }
        deliver(payload);
    }
}

void HidDevice::deliver(const QByteArray &payload)
{
    // With no handler, the payload is dropped and counted as taken at once, so the next one is not
    // held back.
    if (!m_handler) {
        std::lock_guard lock(m_mutex);
        m_untaken = false;
        return;
    }
    m_handler(reinterpret_cast<const uint8_t *>(payload.constData()), int(payload.size()));
}
