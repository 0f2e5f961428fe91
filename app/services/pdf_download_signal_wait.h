#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>

namespace veloran {

// co_await-able: resumes on the first of the watched signals, or after the timeout (a
// negative timeout never runs out). The coroutine always resumes from an event of its own,
// never inside the emission, and signals emitted again later are ignored. The result is
// whether a signal came.
class PdfDownloadSignalWait
{
public:
    explicit PdfDownloadSignalWait(std::chrono::milliseconds timeout)
        : m_state(std::make_shared<State>())
    {
        if (timeout.count() >= 0) {
            m_state->timer = std::make_unique<QTimer>();
            m_state->timer->setSingleShot(true);
            // A coarse timer may fire early, which would end a wait before its time limit.
            m_state->timer->setTimerType(Qt::PreciseTimer);
            m_state->timer->setInterval(timeout);
            QObject::connect(m_state->timer.get(), &QTimer::timeout,
                [state = std::weak_ptr(m_state)] { finish(state.lock(), false); });
        }
    }

    template<class Sender, class Signal> void on(const Sender* sender, Signal signal)
    {
        m_state->connections.append(QObject::connect(sender, signal, sender,
            [state = std::weak_ptr(m_state)] { finish(state.lock(), true); }));
    }

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        if (m_state->timer)
            m_state->timer->start();
    }
    bool await_resume() const noexcept { return m_state->fired; }

    ~PdfDownloadSignalWait()
    {
        for (const auto& connection : std::as_const(m_state->connections))
            QObject::disconnect(connection);
    }

private:
    struct State
    {
        std::coroutine_handle<> handle;
        bool done = false;
        bool fired = false;
        QList<QMetaObject::Connection> connections;
        std::unique_ptr<QTimer> timer;
    };

    static void finish(const std::shared_ptr<State>& state, bool fired)
    {
        if (!state || state->done)
            return;
        state->done = true;
        state->fired = fired;
        for (const auto& connection : std::as_const(state->connections))
            QObject::disconnect(connection);
        if (state->timer)
            state->timer->stop();
        if (state->handle) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [state] { state->handle.resume(); },
                Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace veloran
