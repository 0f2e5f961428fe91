/*
 * Folds repeated schedule() calls into one run of the stored callback on a later turn of the event
 * loop.
 */
#include "app/util/coalesced_call.h"

#include <QTimer>
#include <utility>

namespace veloran {

CoalescedCall::CoalescedCall(QObject* context, std::function<void()> call)
    : context_(context)
    , state_(std::make_shared<State>(State {std::move(call)}))
{ }

void CoalescedCall::schedule()
{
    if (state_->scheduled || !context_)
        return;
    state_->scheduled = true;
    QTimer::singleShot(0, context_, [weak = std::weak_ptr<State>(state_)] {
        const std::shared_ptr<State> state = weak.lock();
        // The flag is cleared before the callback runs, so a schedule() made inside it queues
        // another run.
        if (!state || !std::exchange(state->scheduled, false))
            return;
        state->call();
    });
}

} // namespace veloran
