#include "platform/eventpump.h"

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
    std::vector<QEventLoop *> loops;
    QHash<quint64, QPointer<QTimer>> timers;
    quint64 nextId = 1;
    bool quitting = false;
};

QtEventPump::QtEventPump() : d(new Private)
{
    d->clock.start();
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { d->quitting = true; });
}

QtEventPump::~QtEventPump()
{
    delete d;
}

quint64 QtEventPump::tickCount() const
{
    return quint64(d->clock.elapsed());
}

bool QtEventPump::pumpUntil(const Condition &done, quint64 deadline)
{
    while (!done()) {
        const quint64 now = tickCount();
        // Once the application quits, nested loops return at once: waiting on would spin.
        if (now >= deadline || QCoreApplication::closingDown() || d->quitting)
            return done();
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(qMin<quint64>(deadline - now, 0x7fffffff)));
        d->loops.push_back(&loop);
        loop.exec();
        d->loops.pop_back();
    }
    return true;
}

void QtEventPump::wake()
{
    if (!d->loops.empty())
        d->loops.back()->quit();
}

quint64 QtEventPump::post(quint64 delayMs, Callback fn)
{
    const quint64 id = d->nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
        d->timers.remove(id);
        timer->deleteLater();
        fn();
    });
    d->timers.insert(id, timer);
    timer->start(int(qMin<quint64>(delayMs, 0x7fffffff)));
    return id;
}

void QtEventPump::cancel(quint64 id)
{
    if (QPointer<QTimer> timer = d->timers.take(id))
        timer->deleteLater();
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
