/*
 * Keeps the single exit listener and turns its answer, or its failure, into a decision.
 */
#include "engine/exit_gate.h"

#include "engine/async.h"

namespace veloran {

ExitGate& ExitGate::instance()
{
    static ExitGate gate;
    return gate;
}

void ExitGate::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

QCoro::Task<bool> ExitGate::requestExit()
{
    // The local copy keeps the callable alive across the co_await, even if setListener() replaces
    // it meanwhile.
    const Listener listener = m_listener;
    if (!listener)
        co_return true;
    try {
        co_return co_await listener();
    } catch (...) {
        reportUncaughtError(describeException(std::current_exception()));
        co_return true;
    }
}

} // namespace veloran
