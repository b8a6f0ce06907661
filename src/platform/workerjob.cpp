#include "platform/workerjob.h"

#include "platform/eventpump.h"

#include <QObject>
#include <QThread>
#include <limits>
#include <memory>

void RunOffGuiThread(const std::function<void()> &job)
{
    std::unique_ptr<QThread> thread(QThread::create(job));
    EventPump &pump = EventPump::instance();
    QObject context; // the end of the job is told on this (the GUI) thread
    QObject::connect(
        thread.get(), &QThread::finished, &context, [] { EventPump::instance().wake(); },
        Qt::QueuedConnection);
    thread->start();
    if (dynamic_cast<VirtualEventPump *>(&pump))
        thread->wait();
    pump.pumpUntil([&] { return thread->isFinished(); }, std::numeric_limits<quint64>::max());
    // Also when the pump returned early (the application is closing): the job is bounded.
    thread->wait();
}
