/*
 * Provides the system clock, whose timers are precise one-shot QTimers owned by the caller.
 */
#include "app/util/clock.h"

#include <QTimer>

namespace veloran {

namespace {

class QtClockTimer : public ClockTimer
{
public:
    explicit QtClockTimer(std::function<void()> onTimeout)
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        // The timer is also the connection's context, so destroying it drops a callback that has
        // not run.
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTimeout));
    }

    void start(std::chrono::milliseconds delay) override { timer_.start(delay); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class QtClock : public Clock
{
public:
    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<QtClockTimer>(std::move(onTimeout));
    }
};

} // namespace

Clock& Clock::system()
{
    // Created on first use and shared by all callers.
    static QtClock clock;
    return clock;
}

} // namespace veloran
