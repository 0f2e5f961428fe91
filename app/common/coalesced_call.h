#pragma once

#include "app/app_core_export.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace veloran {

// Runs a call once after the current event, however often it was asked for meanwhile, so work
// triggered from inside a control's own signal never runs under that control. The call is
// dropped when the context or this object dies first, or when cancel() came before the queue
// reached it. GUI thread only.
class VELORAN_APP_CORE_EXPORT CoalescedCall
{
public:
    CoalescedCall(QObject* context, std::function<void()> call);

    void schedule();
    // For work that ran directly: the queued run would only repeat it.
    void cancel() { m_state->scheduled = false; }
    bool isScheduled() const { return m_state->scheduled; }

private:
    struct State
    {
        std::function<void()> call;
        bool scheduled = false;
    };
    QPointer<QObject> m_context;
    std::shared_ptr<State> m_state;
};

} // namespace veloran
