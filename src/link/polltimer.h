#pragma once
// The poll timer: the first tick follows at once when started, each next one `interval` ms
// after the previous tick has ended, so ticks never overlap, not even when the timer is
// stopped and started again from inside a running tick (that restart ticks right after the
// running tick ends). Runs on the event pump, so virtual time drives it in tests.
#include <QObject>
#include <functional>

class PollTimer : public QObject
{
    Q_OBJECT
public:
    explicit PollTimer(int intervalMs, QObject *parent = nullptr);
    ~PollTimer() override;

    void setOnTimer(std::function<void()> onTimer) { m_onTimer = std::move(onTimer); }
    bool isEnabled() const { return m_enabled; }
    bool inTick() const { return m_inTick; }

    void start();
    void stop();

private:
    void schedule(quint64 delayMs);
    void tick();

    std::function<void()> m_onTimer;
    int m_interval;
    bool m_enabled = false;
    bool m_inTick = false;
    bool m_restarted = false;
    quint64 m_posted = 0;              // id of the scheduled tick, 0 when none
    class EventPump *m_pump = nullptr; // where m_posted lives
};
