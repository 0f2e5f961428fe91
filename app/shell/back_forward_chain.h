#pragma once

#include "app/app_core_export.h"

#include <qcoro/qcorotask.h>

namespace veloran {

// One of the histories the shell's Back and Forward walk.
class VELORAN_APP_CORE_EXPORT BackForwardHistory
{
public:
    virtual ~BackForwardHistory() = default;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // The returned task does not need this object to stay alive.
    virtual QCoro::Task<> goBack() = 0;
    virtual QCoro::Task<> goForward() = 0;
};

// Back and Forward take the active document's page history first, then the active web page's
// own history, then the destination history. The first two are null when no document or no
// reporting web page is shown.
struct VELORAN_APP_CORE_EXPORT BackForwardChain
{
    bool navigationInFlight = false;
    BackForwardHistory* pageHistory = nullptr;
    BackForwardHistory* webHistory = nullptr;
    BackForwardHistory* destinations = nullptr;

    // Whether Back and Forward are enabled: never while a document navigation is in flight.
    bool canGoBack() const;
    bool canGoForward() const;
    // The history Back moves in now, or null when none can go back.
    BackForwardHistory* backTarget() const;
    // The history Forward moves in now: the first that can go forward, else the destination
    // history (which then stays where it is).
    BackForwardHistory* forwardTarget() const;
};

} // namespace veloran
