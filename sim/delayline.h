#pragma once
// Runs functions on its own thread at a set time, with sub-millisecond accuracy: the
// simulated cable of a box whose reports take a fixed time each way.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class DelayLine
{
public:
    using Clock = std::chrono::steady_clock;

    DelayLine();
    ~DelayLine();
    DelayLine(const DelayLine &) = delete;
    DelayLine &operator=(const DelayLine &) = delete;

    // fn runs on the delay line's thread `delay` from now; functions due at the same time
    // run in the order they were scheduled.
    void schedule(std::chrono::microseconds delay, std::function<void()> fn);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<Clock::time_point, std::function<void()>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};
