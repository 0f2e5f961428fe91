/*
 * Turns the first watched signal, or an expiry, into one resumption of the awaiting coroutine.
 * Signals, the timer and expiry() all lead to SignalWait::finish, which records the outcome and
 * queues the resumption. Copies of an awaiter share that wait through m_wait, while each carries
 * its own m_timeout.
 */
#include "engine/signal_awaiter.h"

#include <QCoreApplication>
#include <QTimer>

namespace veloran {

void detail::SignalWait::watch(QMetaObject::Connection connection)
{
    m_connections.push_back(std::move(connection));
}

void detail::SignalWait::finish(bool signalledNow)
{
    // The first caller decides the outcome; a time-out arriving after a signal cannot turn the
    // answer to false.
    if (done)
        return;
    done = true;
    signalled = signalledNow;
    // No further emission or time-out reaches this wait.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    if (timer)
        timer->stop();
    if (!handle)
        return; // not awaited yet: await_ready answers at once
    // Resumed from an event of its own, which finds nothing when the wait is gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this()] {
            const std::shared_ptr<SignalWait> live = weak.lock();
            if (!live)
                return;
            // The handle is emptied before resuming, so it is used once, and `live` keeps the wait
            // alive even if the coroutine drops its awaiter.
            if (const auto resumed = std::exchange(live->handle, {}))
                resumed.resume();
        },
        Qt::QueuedConnection);
}

SignalAwaiter::SignalAwaiter()
    : m_wait(std::make_shared<detail::SignalWait>())
{ }

SignalAwaiter& SignalAwaiter::expireAfter(std::chrono::milliseconds timeout)
{
    m_timeout = timeout;
    return *this;
}

std::function<void()> SignalAwaiter::expiry() const
{
    // A weak reference, so a stored expiry call does not prolong the wait.
    return [weak = std::weak_ptr<detail::SignalWait>(m_wait)] {
        if (const auto live = weak.lock())
            live->finish(false);
    };
}

bool SignalAwaiter::await_ready() const noexcept
{
    return m_wait->done;
}

void SignalAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_wait->handle = handle;
    // The default of -1 means no time-out; zero still starts a timer.
    if (m_timeout.count() < 0 || m_wait->timer)
        return;
    auto* timer = new QTimer(m_wait.get());
    timer->setSingleShot(true);
    QObject::connect(
        timer, &QTimer::timeout, m_wait.get(), [wait = m_wait.get()] { wait->finish(false); });
    m_wait->timer = timer;
    timer->start(m_timeout);
}

bool SignalAwaiter::await_resume() const noexcept
{
    return m_wait->signalled;
}

} // namespace veloran
