/*
 * Implements the clock interface on QTimer for delays, steady_clock for measured time and
 * system_clock for calendar time.
 */
#include "app/common/clock.h"

#include <QTimer>

namespace veloran {

namespace {

class QtClockTimer : public ClockTimer
{
public:
    explicit QtClockTimer(std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(true);
        // Qt's default coarse timers may be off by about 5 percent, which would blur short delays.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTimeout));
    }

    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtClock : public Clock
{
public:
    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<QtClockTimer>(std::move(onTimeout));
    }

    std::chrono::milliseconds now() const override
    {
        // steady_clock never runs backwards, so the difference between two readings is never
        // negative.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    std::chrono::system_clock::time_point wallTime() const override
    {
        return std::chrono::system_clock::now();
    }
};

} // namespace

Clock& Clock::system()
{
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe.
    static QtClock clock;
    return clock;
}

} // namespace veloran
