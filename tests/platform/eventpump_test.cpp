#include "platform/eventpump.h"

#include <QCoreApplication>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

namespace
{

TEST(VirtualEventPump, RunsCallbacksInTimeOrderAndStopsAtTheCondition)
{
    VirtualEventPump pump;
    const quint64 t0 = pump.tickCount();
    std::vector<int> order;
    bool done = false;
    pump.post(30, [&] { order.push_back(30); });
    pump.post(10, [&] { order.push_back(10); });
    pump.post(20, [&] {
        order.push_back(20);
        done = true;
    });
    EXPECT_TRUE(pump.pumpUntil([&] { return done; }, t0 + 1000));
    EXPECT_EQ(order, (std::vector<int>{10, 20}));
    EXPECT_EQ(pump.tickCount(), t0 + 20); // stops right where the condition came true
    pump.runAll();
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));
}

TEST(VirtualEventPump, DeadlineAndCancel)
{
    VirtualEventPump pump;
    const quint64 t0 = pump.tickCount();
    bool ran = false;
    const quint64 id = pump.post(50, [&] { ran = true; });
    EXPECT_FALSE(pump.pumpUntil([] { return false; }, t0 + 40));
    EXPECT_EQ(pump.tickCount(), t0 + 40);
    EXPECT_FALSE(ran);
    pump.cancel(id);
    pump.waitMilliseconds(100);
    EXPECT_FALSE(ran);
    EXPECT_EQ(pump.tickCount(), t0 + 140);
}

TEST(QtEventPump, WakesOnEventsAndHonoursTheDeadline)
{
    QtEventPump pump;
    bool flag = false;
    pump.post(5, [&] {
        flag = true;
        pump.wake();
    });
    const quint64 start = pump.tickCount();
    EXPECT_TRUE(pump.pumpUntil([&] { return flag; }, start + 5000));
    EXPECT_LT(pump.tickCount() - start, 4000u); // woken by the event, not by the deadline

    const quint64 before = pump.tickCount();
    EXPECT_FALSE(pump.pumpUntil([] { return false; }, before + 30));
    EXPECT_GE(pump.tickCount(), before + 30);
}

// A wait outside any event loop (a transfer's wait inside a handler, a tool without a loop):
// a callback cancelled there must not run later, or a stopped poll timer ticks on beside the
// restarted one and a box's cancelled resend goes out anyway.
TEST(QtEventPump, ACancelledCallbackNeverRuns)
{
    QtEventPump pump;
    int cancelledRuns = 0;
    bool kept = false;
    const quint64 id = pump.post(20, [&] { ++cancelledRuns; });
    pump.post(60, [&] { kept = true; });
    pump.cancel(id);
    EXPECT_TRUE(pump.pumpUntil([&] { return kept; }, pump.tickCount() + 3000));
    pump.waitMilliseconds(50);
    EXPECT_EQ(cancelledRuns, 0);
}

// Closing the last window asks the application to quit while a transfer may still wait for
// the box: its waits must go on receiving events, not return at once and spin.
TEST(QtEventPump, KeepsDeliveringEventsAfterTheApplicationWasAskedToQuit)
{
    QtEventPump pump;
    bool arrived = false;
    pump.post(100, [&] { arrived = true; });
    QCoreApplication::exit(0);

    const quint64 start = pump.tickCount();
    const std::clock_t cpuBefore = std::clock();
    const bool delivered = pump.pumpUntil([&] { return arrived; }, start + 3000);
    pump.waitMilliseconds(200);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;

    // The quit request stays pending until an event loop takes it; let one take it here so the
    // rest of the test process runs with event loops that work.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_TRUE(delivered);
    EXPECT_LT(pump.tickCount() - start, 2000u);
    EXPECT_LT(cpuMs, 150.0) << "the waits spun instead of sleeping";
}

} // namespace
