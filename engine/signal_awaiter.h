#pragma once

#include "engine/engine_export.h"

#include <QObject>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace veloran {

namespace detail {
// The receiver of the watched signals and the owner of the time-out timer. It goes with the
// last copy of its awaiter, and Qt then drops every delivery still queued for it. Its slots
// only take note and post the resumption, so nothing it calls can delete it meanwhile.
class VELORAN_ENGINE_EXPORT SignalWait : public QObject,
                                         public std::enable_shared_from_this<SignalWait>
{
    Q_OBJECT

public:
    void watch(QMetaObject::Connection connection);
    void finish(bool signalled);

    std::coroutine_handle<> handle;
    bool done = false;
    bool signalled = false;
    QTimer* timer = nullptr;

private:
    std::vector<QMetaObject::Connection> m_connections;
};
} // namespace detail

// co_await-able, once: resumes on the first of the watched signals, or when the wait expires
// (after `expireAfter`, or through `expiry()`). Answers whether a signal came.
//
// Safe where QCoro's signal awaiter is not: a signal emitted again, directly or queued, after
// the first one reaches nothing (the connections end with the first and the receiver dies
// with the awaiter); the coroutine always resumes from an event of its own, never inside the
// emission, so it may destroy the sender; a wait whose copies are all gone resumes nothing.
// Copies share one wait, as the coroutine machinery copies awaiters. Used on the thread whose
// event loop runs the coroutine; senders may live on any thread.
class VELORAN_ENGINE_EXPORT SignalAwaiter
{
public:
    SignalAwaiter();

    // Watches one more signal (any arguments). A null sender never signals.
    template<class Sender, class Signal> SignalAwaiter& on(const Sender* sender, Signal signal)
    {
        if (sender && !m_wait->done) {
            m_wait->watch(QObject::connect(sender, signal, m_wait.get(),
                [wait = m_wait.get()](auto&&...) { wait->finish(true); }));
        }
        return *this;
    }

    // Ends the wait without a signal after `timeout` of real time, counted from the suspension.
    SignalAwaiter& expireAfter(std::chrono::milliseconds timeout);

    // A call that ends the wait without a signal (a time-out on another clock); it does
    // nothing once the wait has ended or is gone.
    std::function<void()> expiry() const;

    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept;

private:
    std::shared_ptr<detail::SignalWait> m_wait;
    std::chrono::milliseconds m_timeout {-1};
};

} // namespace veloran
