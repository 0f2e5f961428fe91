/*
 * Takes one timer of the system clock through starting, restarting, rearming from its own callback
 * and stopping, with a counter of its runs as the evidence.
 */
#include "app/util/clock.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

TEST(SystemClock, TimersRestartStopAndMayRearmThemselves)
{
    int fired = 0;
    // Declared before it is created, because the callback reaches the timer through this variable.
    std::unique_ptr<ClockTimer> timer;
    timer = Clock::system().createTimer([&] {
        ++fired;
        EXPECT_FALSE(timer->isActive()) << "inactive while its callback runs";
        if (fired == 1)
            timer->start(10ms);
    });
    EXPECT_FALSE(timer->isActive());

    QElapsedTimer elapsed;
    elapsed.start();
    timer->start(30ms);
    QTest::qWait(15);
    timer->start(30ms); // restarting pushes the deadline back
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 2; }, 2000));
    // 15 ms waited, 30 ms after the restart and 10 ms for the rearmed run make 55. Had the restart
    // not moved the deadline, 30 + 10 = 40 would be enough.
    EXPECT_GE(elapsed.elapsed(), 15 + 30 + 10);

    timer->start(10ms);
    timer->stop();
    // Four times the timer's delay, so a run that survived the stop would be counted.
    QTest::qWait(40);
    EXPECT_EQ(fired, 2);
}

} // namespace
