#include "platform/eventpump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace
{
EventPump *g_override = nullptr;
} // namespace

void EventPump::waitMilliseconds(quint64 ms)
{
    pumpUntil([] { return false; }, tickCount() + ms);
}

EventPump &EventPump::instance()
{
    if (g_override)
        return *g_override;
    static QtEventPump pump;
    return pump;
}

void EventPump::setInstance(EventPump *pump)
{
    g_override = pump;
}

struct QtEventPump::Private {
    QElapsedTimer clock;
    QHash<quint64, QPointer<QTimer>> timers;
    quint64 nextId = 1;
};

QtEventPump::QtEventPump() : m_d(new Private)
{
    m_d->clock.start();
}

QtEventPump::~QtEventPump()
{
    delete m_d;
}

quint64 QtEventPump::tickCount() const
{
    return quint64(m_d->clock.elapsed());
}

bool QtEventPump::pumpUntil(const Condition &done, quint64 deadline)
{
    if (done())
        return true;
    const quint64 now = tickCount();
    if (now >= deadline || QCoreApplication::closingDown())
        return done();
    // The dispatcher is asked for events directly rather than through a nested QEventLoop:
    // once the application has been asked to quit, a new event loop returns at once, and a
    // transfer still waiting for the box would spin without ever seeing its replies.
    bool timedOut = false;
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadlineTimer, &QTimer::timeout, [&timedOut] { timedOut = true; });
    deadlineTimer.start(int(qMin<quint64>(deadline - now, 0x7fffffff)));
    while (!done()) {
        if (timedOut || tickCount() >= deadline || QCoreApplication::closingDown())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void QtEventPump::wake()
{
    // A waiting dispatcher returns, and the condition is looked at again.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

quint64 QtEventPump::post(quint64 delayMs, Callback fn)
{
    const quint64 id = m_d->nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
        m_d->timers.remove(id);
        timer->deleteLater();
        fn();
    });
    m_d->timers.insert(id, timer);
    timer->start(int(qMin<quint64>(delayMs, 0x7fffffff)));
    return id;
}

void QtEventPump::cancel(quint64 id)
{
    // Stopped now: the deferred delete waits for an event loop to return to, and a wait that
    // pumps events in a handler (or in a tool without a loop) would let the timer fire first.
    if (QPointer<QTimer> timer = m_d->timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

quint64 VirtualEventPump::post(quint64 delayMs, Callback fn)
{
    const quint64 id = m_nextId++;
    m_queue.emplace(std::make_pair(m_now + delayMs, id), std::move(fn));
    return id;
}

void VirtualEventPump::cancel(quint64 id)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (it->first.second == id) {
            m_queue.erase(it);
            return;
        }
}

bool VirtualEventPump::runNext(quint64 deadline)
{
    QCoreApplication::sendPostedEvents();
    if (m_queue.empty() || m_queue.begin()->first.first > deadline)
        return false;
    auto it = m_queue.begin();
    m_now = qMax(m_now, it->first.first);
    Callback fn = std::move(it->second);
    m_queue.erase(it);
    fn();
    QCoreApplication::sendPostedEvents();
    return true;
}

bool VirtualEventPump::pumpUntil(const Condition &done, quint64 deadline)
{
    while (!done()) {
        if (!runNext(deadline)) {
            m_now = qMax(m_now, deadline);
            return done();
        }
    }
    return true;
}

void VirtualEventPump::advance(quint64 ms)
{
    const quint64 target = m_now + ms;
    while (runNext(target)) {
    }
    m_now = qMax(m_now, target);
}

void VirtualEventPump::runAll(quint64 limit)
{
    const quint64 target = m_now + limit;
    while (runNext(target)) {
    }
}
