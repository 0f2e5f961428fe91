/*
 * Simulates time for code that takes a Clock, so delays pass without real waiting. Each timer
 * enters its clock's list when constructed and leaves it when destroyed. advance() searches that
 * list and moves the time to each due moment before running the callback. The list holds plain
 * pointers and the timers point back, so the clock must outlive its timers.
 */
#pragma once

#include "app/common/clock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace veloran::test {

// Timers fire only when the test advances the clock, in the order they fall due.
class FakeClock : public Clock
{
public:
    using ms = std::chrono::milliseconds;

    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<Timer>(this, std::move(onTimeout));
    }

    ms now() const override { return m_now; }
    // Moves with advance(), from the time last set.
    std::chrono::system_clock::time_point wallTime() const override
    {
        return m_wallTimeAtZero + m_now;
    }
    void setWallTime(std::chrono::system_clock::time_point time)
    {
        m_wallTimeAtZero = time - m_now;
    }

    void advance(ms by)
    {
        const ms end = m_now + by;
        // The search starts afresh each round because a callback may start, stop or create timers.
        // If a timer due at 10 ms restarts itself for 10 ms, advance(20) from zero runs it at 10
        // and again at 20.
        while (Timer* next = nextDueBy(end)) {
            m_now = next->due;
            // Cleared before the callback, so a start() made inside it stays in force.
            next->active = false;
            next->onTimeout();
        }
        m_now = end;
    }

    int activeTimerCount() const
    {
        return int(std::count_if(
            m_timers.begin(), m_timers.end(), [](const Timer* t) { return t->active; }));
    }

private:
    struct Timer : ClockTimer
    {
        Timer(FakeClock* clock, std::function<void()> callback)
            : clock(clock)
            , onTimeout(std::move(callback))
        {
            clock->m_timers.push_back(this);
        }
        ~Timer() override { std::erase(clock->m_timers, this); }
        void start(ms delay) override
        {
            due = clock->m_now + delay;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        FakeClock* clock;
        std::function<void()> onTimeout;
        ms due {0};
        bool active = false;
    };

    Timer* nextDueBy(ms end) const
    {
        Timer* next = nullptr;
        for (Timer* t : m_timers) {
            // The strict comparison lets the timer created first win when two are due together.
            if (t->active && t->due <= end && (!next || t->due < next->due))
                next = t;
        }
        return next;
    }

    ms m_now {0};
    std::chrono::system_clock::time_point m_wallTimeAtZero;
    std::vector<Timer*> m_timers;
};

} // namespace veloran::test
