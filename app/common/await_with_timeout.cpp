#include "app/common/await_with_timeout.h"

#include <QCoreApplication>
#include <vector>

namespace veloran {

struct SignalOrTimeout::State
{
    std::coroutine_handle<> handle;
    bool done = false;
    bool signalled = false;
    std::vector<QMetaObject::Connection> connections;
    std::unique_ptr<ClockTimer> timer;
    std::optional<std::chrono::milliseconds> timeout;

    ~State() { disconnectAll(); }

    void disconnectAll()
    {
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        connections.clear();
    }
};

SignalOrTimeout::SignalOrTimeout(std::optional<std::chrono::milliseconds> timeout, Clock& clock)
    : m_state(std::make_shared<State>())
{
    m_state->timeout = timeout;
    if (timeout) {
        m_state->timer = clock.createTimer(
            [state = std::weak_ptr<State>(m_state)] { finish(state.lock(), false); });
    }
}

void SignalOrTimeout::watch(QMetaObject::Connection connection)
{
    if (m_state->done)
        QObject::disconnect(connection);
    else
        m_state->connections.push_back(std::move(connection));
}

bool SignalOrTimeout::await_ready() const noexcept
{
    return m_state->done;
}

bool SignalOrTimeout::await_resume() const noexcept
{
    return m_state->signalled;
}

void SignalOrTimeout::await_suspend(std::coroutine_handle<> handle)
{
    m_state->handle = handle;
    if (m_state->timer)
        m_state->timer->start(*m_state->timeout);
}

void SignalOrTimeout::finish(const std::shared_ptr<State>& state, bool signalled)
{
    if (!state || state->done)
        return;
    state->done = true;
    state->signalled = signalled;
    state->disconnectAll();
    if (state->timer)
        state->timer->stop();
    if (!state->handle)
        return; // not awaited yet: await_ready answers at once
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = std::weak_ptr<State>(state)] {
            const std::shared_ptr<State> live = weak.lock();
            if (!live)
                return;
            if (const auto handle = std::exchange(live->handle, {}))
                handle.resume();
        },
        Qt::QueuedConnection);
}

} // namespace veloran
