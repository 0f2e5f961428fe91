#pragma once

#include "app/app_core_export.h"

#include <chrono>
#include <functional>
#include <memory>

namespace veloran {

// A single-shot timer of a Clock, reusable like QTimer: start() (re)arms it, stop() disarms
// it. The callback runs on the event loop of the thread that made the timer, after the timer
// has become inactive, so it may restart or stop its own timer.
class VELORAN_APP_CORE_EXPORT ClockTimer
{
public:
    virtual ~ClockTimer() = default;

    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Where delayed steps get their timers and deadlines their time; tests substitute a clock
// they advance by hand.
class VELORAN_APP_CORE_EXPORT Clock
{
public:
    virtual ~Clock() = default;

    // A new, inactive timer that runs `onTimeout` each time it expires.
    virtual std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) = 0;
    // Monotonic time on this clock, the scale its timers run on; only differences mean
    // anything.
    virtual std::chrono::milliseconds now() const = 0;
    // The calendar time, for stamps and the age of files; it may jump, so never measure a
    // wait with it. Safe to read from any thread.
    virtual std::chrono::system_clock::time_point wallTime() const = 0;

    // The real clock (QTimer); one for the process.
    static Clock& system();
};

} // namespace veloran
