#pragma once

#include "app/app_core_export.h"
#include "app/common/clock.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace veloran {

// co_await-able, once: resumes on the first of the watched signals, or when `timeout` has
// run out on `clock` (none: never). The coroutine always resumes from an event of its own,
// never inside the emission or the timer's call, so it may destroy the sender; what comes
// later is ignored, and a wait whose copies are all gone resumes nothing. Answers whether a
// signal came. Copies share one wait, as the coroutine machinery copies awaiters. Used on the
// thread of the event loop that runs the coroutine.
class VELORAN_APP_CORE_EXPORT SignalOrTimeout
{
public:
    explicit SignalOrTimeout(
        std::optional<std::chrono::milliseconds> timeout, Clock& clock = Clock::system());

    // Watches one more signal (any arguments); the connection goes with the sender.
    template<class Sender, class Signal> void on(const Sender* sender, Signal signal)
    {
        watch(QObject::connect(sender, signal, sender,
            [state = std::weak_ptr<State>(m_state)] { finish(state.lock(), true); }));
    }

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept;

private:
    struct State;
    void watch(QMetaObject::Connection connection);
    static void finish(const std::shared_ptr<State>& state, bool signalled);

    std::shared_ptr<State> m_state;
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
