#pragma once

#include "app/app_export.h"
#include "app/util/clock.h"

#include <QObject>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace veloran {

// Tells an awaiter that a raced task has settled.
class VELORAN_APP_EXPORT TaskSettledNotifier : public QObject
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
        // The time-out wakes the same awaiter as the task; `settled` tells the two apart.
        const std::unique_ptr<ClockTimer> timer
            = clock.createTimer([notifier = &state->notifier] { emit notifier->settled(); });
        timer->start(timeout);
        auto wait = qCoro(&state->notifier, &TaskSettledNotifier::settled);
        co_await std::move(wait);
    }
    if (!state->settled)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

} // namespace veloran
