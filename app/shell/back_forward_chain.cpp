/*
 * Chooses the history a Back or Forward moves in by asking each in a fixed order and skipping null
 * ones.
 */
#include "app/shell/back_forward_chain.h"

namespace veloran {

bool BackForwardChain::canGoBack() const
{
    return !navigationInFlight && backTarget() != nullptr;
}

bool BackForwardChain::canGoForward() const
{
    if (navigationInFlight)
        return false;
    BackForwardHistory* target = forwardTarget();
    // Asked again because forwardTarget() falls back to the destination history even when that one
    // cannot move, or is itself null.
    return target && target->canGoForward();
}

BackForwardHistory* BackForwardChain::backTarget() const
{
    for (BackForwardHistory* history : {pageHistory, webHistory, destinations}) {
        if (history && history->canGoBack())
            return history;
    }
    return nullptr;
}

BackForwardHistory* BackForwardChain::forwardTarget() const
{
    for (BackForwardHistory* history : {pageHistory, webHistory}) {
        if (history && history->canGoForward())
            return history;
    }
    return destinations;
}

} // namespace veloran
