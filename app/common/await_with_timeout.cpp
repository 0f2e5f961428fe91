/*
 * Races the watched signals against a clock; the timer is made with the awaiter but starts only
 * when a coroutine waits.
 */
#include "app/common/await_with_timeout.h"

namespace veloran {

SignalOrTimeout::SignalOrTimeout(std::optional<std::chrono::milliseconds> timeout, Clock& clock)
    : m_timeout(timeout)
{
    if (timeout)
        m_timer = clock.createTimer(m_wait.expiry());
}

void SignalOrTimeout::await_suspend(std::coroutine_handle<> handle)
{
    m_wait.await_suspend(handle);
    // A signal may have come already, and then no timer is started.
    if (m_timer && !m_wait.await_ready())
        m_timer->start(*m_timeout);
}

} // namespace veloran
