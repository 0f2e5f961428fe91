/*
 * Runs at most one exit attempt at a time and ends it in finish(), reached from the gate's
 * coroutine or from the watchdog, whichever comes first. A refusal leaves the controller ready for
 * another request. A grant is final: later requests return at once.
 */
#include "host/termination_controller.h"

#include "engine/async.h"
#include "engine/exit_gate.h"

#include <cstdio>

namespace veloran {

TerminationController::TerminationController(
    std::function<void()> terminate, std::chrono::milliseconds watchdog, QObject* parent)
    : QObject(parent)
    , m_terminate(std::move(terminate))
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(watchdog);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        std::fprintf(stderr,
            "Veloran: the exit listener did not finish within %lld ms; exiting anyway.\n",
            static_cast<long long>(m_watchdog.intervalAsDuration().count()));
        finish(m_attempt, true);
    });
}

void TerminationController::requestTermination()
{
    if (m_running || m_granted)
        return;
    m_running = true;
    ++m_attempt;
    m_watchdog.start();
    detach(runGate(this, m_attempt));
}

// Static and given a guarded pointer, because the controller may be destroyed while the gate is
// awaited.
QCoro::Task<> TerminationController::runGate(QPointer<TerminationController> self, quint64 attempt)
{
    const bool allowed = co_await ExitGate::instance().requestExit();
    if (self)
        self->finish(attempt, allowed);
}

void TerminationController::finish(quint64 attempt, bool allowed)
{
    // A late answer from an attempt the watchdog already ended is ignored.
    if (!m_running || attempt != m_attempt)
        return;
    m_running = false;
    m_watchdog.stop();
    if (!allowed) {
        emit terminationRefused();
        return;
    }
    // Set before the callback, so that a request made from inside it does nothing.
    m_granted = true;
    if (m_terminate)
        m_terminate();
}

} // namespace veloran
