#pragma once

#include "app/util/clock.h"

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

    ms now() const { return now_; }

    void advance(ms by)
    {
        const ms end = now_ + by;
        while (Timer* next = nextDueBy(end)) {
            now_ = next->due;
            next->active = false;
            next->onTimeout();
        }
        now_ = end;
    }

    int activeTimerCount() const
    {
        return int(std::count_if(
            timers_.begin(), timers_.end(), [](const Timer* t) { return t->active; }));
    }

private:
    struct Timer : ClockTimer
    {
        Timer(FakeClock* clock, std::function<void()> callback)
            : clock(clock)
            , onTimeout(std::move(callback))
        {
            clock->timers_.push_back(this);
        }
        ~Timer() override { std::erase(clock->timers_, this); }
        void start(ms delay) override
        {
            due = clock->now_ + delay;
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
        for (Timer* t : timers_) {
            if (t->active && t->due <= end && (!next || t->due < next->due))
                next = t;
        }
        return next;
    }

    ms now_ {0};
    std::vector<Timer*> timers_;
};

} // namespace veloran::test
