/*
 * Runs queued functions on one worker thread, ordered by due time. schedule() adds to the queue
 * under the mutex and wakes the thread, which sleeps until the earliest entry is due. Any
 * functions still queued when the destructor stops it are dropped.
 */
#include "delayline.h"

#include <sys/prctl.h>

// m_thread is declared last, so the mutex, queue and flag exist before run() starts.
DelayLine::DelayLine() : m_thread([this] { run(); }) {}

DelayLine::~DelayLine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DelayLine::schedule(std::chrono::microseconds delay, std::function<void()> fn)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace(Clock::now() + delay, std::move(fn));
    }
    m_wake.notify_all();
}

void DelayLine::run()
{
    // The kernel's default slack (50 us) would be a large part of a 1 ms hop.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_queue.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_queue.begin()->first;
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        std::function<void()> fn = std::move(m_queue.begin()->second);
        m_queue.erase(m_queue.begin());
        // The lock is released while fn runs, so fn may call schedule() itself.
        lock.unlock();
        fn();
        lock.lock();
    }
}
