/*
 * Drives the callback from event-pump posts. At most one post is pending, with its id held in
 * m_posted, and each tick posts the next one only after the callback has returned.
 */
#include "link/polltimer.h"

#include "platform/eventpump.h"

#include <QPointer>

PollTimer::PollTimer(int intervalMs, QObject *parent) : QObject(parent), m_interval(intervalMs) {}

PollTimer::~PollTimer()
{
    stop();
}

void PollTimer::start()
{
    if (m_inTick) {
        // Counted from the end of the running tick.
        m_enabled = true;
        m_restarted = true;
        return;
    }
    if (m_enabled)
        return;
    m_enabled = true;
    schedule(0);
}

void PollTimer::stop()
{
    m_enabled = false;
    m_restarted = false;
    // Cancelling is tried only on the pump the id was posted to.
    if (m_posted && m_pump == &EventPump::instance())
        m_pump->cancel(m_posted);
    m_posted = 0;
    m_pump = nullptr;
}

void PollTimer::schedule(quint64 delayMs)
{
    // The QPointer turns a post that outlives the timer into a no-op.
    QPointer<PollTimer> self(this);
    m_pump = &EventPump::instance();
    m_posted = m_pump->post(delayMs, [self] {
        if (self)
            self->tick();
    });
}

void PollTimer::tick()
{
    m_posted = 0;
    if (!m_enabled || m_inTick)
        return;
    m_inTick = true;
    m_restarted = false;
    if (m_onTimer)
        m_onTimer();
    m_inTick = false;
    // A start made inside the callback posts with delay 0; otherwise the delay is the interval.
    if (m_enabled && !m_posted)
        schedule(m_restarted ? 0 : quint64(m_interval));
    m_restarted = false;
}
