#include "app/common/clock.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace veloran;
using namespace std::chrono_literals;

namespace {

TEST(SystemClock, TimersRestartStopAndMayRearmThemselves)
{
    QElapsedTimer elapsed;
    int fired = 0;
    qint64 firstFiredAt = -1;
    std::unique_ptr<ClockTimer> timer;
    timer = Clock::system().createTimer([&] {
        ++fired;
        EXPECT_FALSE(timer->isActive()) << "inactive while its callback runs";
        if (fired == 1) {
            firstFiredAt = elapsed.elapsed();
            timer->start(10ms);
        }
    });
    EXPECT_FALSE(timer->isActive());

    // A second timer of the same clock restarts the first before it is due.
    qint64 restartedAt = -1;
    const std::unique_ptr<ClockTimer> restarter = Clock::system().createTimer([&] {
        restartedAt = elapsed.elapsed();
        timer->start(30ms); // restarting pushes the deadline back
    });
    elapsed.start();
    timer->start(30ms);
    restarter->start(15ms);
    EXPECT_TRUE(test::waitFor([&] { return fired == 2; }, 10000));
    ASSERT_GE(restartedAt, 15);
    EXPECT_GE(firstFiredAt, restartedAt + 30);
    EXPECT_GE(elapsed.elapsed(), firstFiredAt + 10);

    // A stopped timer stays silent: a later one of the same clock fires first and alone.
    bool laterFired = false;
    const std::unique_ptr<ClockTimer> later
        = Clock::system().createTimer([&] { laterFired = true; });
    timer->start(10ms);
    timer->stop();
    later->start(40ms);
    EXPECT_TRUE(test::waitFor([&] { return laterFired; }, 10000));
    EXPECT_EQ(fired, 2);
}

} // namespace
