#pragma once
// The one way the program waits: run events until a condition holds or a deadline passes.
// QtEventPump has the event dispatcher wait for events (woken by them, never spinning, also
// after the application was asked to quit); VirtualEventPump runs scheduled callbacks on a
// virtual millisecond clock so timing-heavy code is tested fast and exactly.

#include <QtGlobal>
#include <functional>
#include <map>
#include <vector>

class EventPump
{
public:
    using Condition = std::function<bool()>;
    using Callback = std::function<void()>;

    virtual ~EventPump() = default;
    // Milliseconds since an arbitrary start (the tick counter).
    virtual quint64 tickCount() const = 0;
    // Runs events until done() holds or tickCount() reaches deadline; returns done().
    virtual bool pumpUntil(const Condition &done, quint64 deadline) = 0;
    // Makes a running pumpUntil look at its condition again. GUI thread only; other
    // threads hand their data to the GUI thread first (a queued call), which then wakes.
    virtual void wake() = 0;
    // Runs fn on the GUI thread after delayMs; returns an id for cancel().
    virtual quint64 post(quint64 delayMs, Callback fn) = 0;
    virtual void cancel(quint64 id) = 0;

    // Waits while pumping events.
    void waitMilliseconds(quint64 ms);

    // The pump the program uses; tests install a virtual one.
    static EventPump &instance();
    static void setInstance(EventPump *pump); // nullptr restores the Qt pump
};

class QtEventPump final : public EventPump
{
public:
    QtEventPump();
    ~QtEventPump() override;
    quint64 tickCount() const override;
    bool pumpUntil(const Condition &done, quint64 deadline) override;
    void wake() override;
    quint64 post(quint64 delayMs, Callback fn) override;
    void cancel(quint64 id) override;

private:
    struct Private;
    Private *m_d;
};

// Virtual time: nothing happens between callbacks, so a pumpUntil jumps straight to the next
// scheduled callback (or the deadline). Qt's posted events are delivered at every step, so
// queued calls still arrive.
class VirtualEventPump final : public EventPump
{
public:
    quint64 tickCount() const override { return m_now; }
    bool pumpUntil(const Condition &done, quint64 deadline) override;
    void wake() override {}
    quint64 post(quint64 delayMs, Callback fn) override;
    void cancel(quint64 id) override;

    // Runs everything due up to now + ms, then sets the clock there.
    void advance(quint64 ms);
    // Runs callbacks until none is left or the clock would pass `limit` ms from now.
    void runAll(quint64 limit = 3600000);
    bool idle() const { return m_queue.empty(); }

private:
    bool runNext(quint64 deadline);

    quint64 m_now = 1000;
    quint64 m_nextId = 1;
    std::multimap<std::pair<quint64, quint64>, Callback> m_queue; // (due, id) -> callback
};
