/*
 * Merges repeated requests into one zero-delay timer run, using shared state that the queued
 * lambda holds only weakly.
 */
#include "app/common/coalesced_call.h"

#include <QTimer>
#include <utility>

namespace veloran {

CoalescedCall::CoalescedCall(QObject* context, std::function<void()> call)
    : m_context(context)
    , m_state(std::make_shared<State>(State {std::move(call)}))
{ }

void CoalescedCall::schedule()
{
    if (m_state->scheduled || !m_context)
        return;
    m_state->scheduled = true;
    QTimer::singleShot(0, m_context, [weak = std::weak_ptr<State>(m_state)] {
        const std::shared_ptr<State> state = weak.lock();
        // Clearing the flag before the call lets the call schedule itself again.
        if (!state || !std::exchange(state->scheduled, false))
            return;
        state->call();
    });
}

} // namespace veloran
