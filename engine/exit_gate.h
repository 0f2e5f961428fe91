#pragma once

#include "engine/engine_export.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace veloran {

// Every termination request (window close, Quit, signals, session end) passes here: the
// application's exit listener runs first and answers whether the process may end.
class VELORAN_ENGINE_EXPORT ExitGate
{
public:
    using Listener = std::function<QCoro::Task<bool>()>;

    static ExitGate& instance();

    // Replaces any earlier listener; an empty one removes it.
    void setListener(Listener listener);
    bool hasListener() const { return static_cast<bool>(m_listener); }

    // True when the process may end. Without a listener the answer is yes; a listener that
    // throws also answers yes, so a broken listener never traps the user.
    QCoro::Task<bool> requestExit();

private:
    Listener m_listener;
};

} // namespace veloran
