#pragma once

#include "app/app_core_export.h"
#include "app/common/clock.h"
#include "engine/signal_awaiter.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// The signal awaiter with its time-out on `clock` (none: never): resumes on the first of the
// watched signals, or when the time-out has run out. Answers whether a signal came. Copies
// share one wait, as the coroutine machinery copies awaiters.
class VELORAN_APP_CORE_EXPORT SignalOrTimeout
{
public:
    explicit SignalOrTimeout(
        std::optional<std::chrono::milliseconds> timeout, Clock& clock = Clock::system());

    // Watches one more signal (any arguments).
    template<class Sender, class Signal> void on(const Sender* sender, Signal signal)
    {
        m_wait.on(sender, signal);
    }

    bool await_ready() const noexcept { return m_wait.await_ready(); }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept { return m_wait.await_resume(); }

private:
    SignalAwaiter m_wait;
    std::optional<std::chrono::milliseconds> m_timeout;
    std::shared_ptr<ClockTimer> m_timer;
};

// Tells an awaiter that a raced task has settled.
class VELORAN_APP_CORE_EXPORT TaskSettledNotifier : public QObject
{
    Q_OBJECT

signals:
    void settled();
};

namespace detail {
template<class T> struct RaceState
{
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    TaskSettledNotifier notifier;
};

template<class T> QCoro::Task<> runRace(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state)
{
    try {
        state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->settled = true;
    emit state->notifier.settled();
}
} // namespace detail

// The task's value, or none when it has not finished within `timeout` on `clock`; its
// failure is rethrown. The task keeps running after a time-out, and what it gives then is
// dropped.
template<class T>
QCoro::Task<std::optional<T>> awaitWithTimeout(
    QCoro::Task<T> task, std::chrono::milliseconds timeout, Clock& clock = Clock::system())
{
    auto state = std::make_shared<detail::RaceState<T>>();
    detail::runRace(std::move(task), state);
    if (!state->settled) {
        // Named: this compiler mishandles co_await on temporaries.
        SignalOrTimeout settled(timeout, clock);
        settled.on(&state->notifier, &TaskSettledNotifier::settled);
        co_await settled;
    }
    if (!state->settled)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

} // namespace veloran
