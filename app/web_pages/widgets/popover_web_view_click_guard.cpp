/*
 * Keeps one raised barrier for each anchored popover route, with its release function stored under
 * the route. A pop, a finished exit and the route's destruction all lead to release(), which acts
 * on the first and ignores the others.
 */
#include "app/web_pages/widgets/popover_web_view_click_guard.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/widgets/navigator.h"
#include "app/widgets/route.h"

#include <QPointer>

namespace veloran {

PopoverWebViewClickGuard::PopoverWebViewClickGuard(WebViewClickBarrier& barrier, QObject* parent)
    : QObject(parent)
    , m_barrier(barrier)
{ }

PopoverWebViewClickGuard::~PopoverWebViewClickGuard()
{
    // Moved out first, so a release that destroys a route finds the map empty when it calls back.
    std::map<Route*, WebViewClickBarrier::Release> raised = std::move(m_raised);
    m_raised.clear();
    for (auto& [route, release] : raised)
        release();
}

void PopoverWebViewClickGuard::didPush(Route* route, Route*)
{
    if (!isAnchoredPopoverRoute(route) || m_raised.contains(route))
        return;
    // A click on a web view closes the popover only while it is on top.
    m_raised.emplace(route, m_barrier.raise([shown = QPointer<Route>(route)] {
        // The route may be gone by the time of the click.
        Route* popover = shown.data();
        if (popover && popover->isCurrentRoute() && popover->navigator())
            popover->navigator()->maybePopRoute(popover);
    }));
    connect(route, &QObject::destroyed, this, [this, route] { release(route); });
}

void PopoverWebViewClickGuard::didPop(Route* route, Route*)
{
    release(route);
}

void PopoverWebViewClickGuard::didFinishExit(Route* route)
{
    release(route);
}

void PopoverWebViewClickGuard::release(Route* route)
{
    const auto it = m_raised.find(route);
    if (it == m_raised.end())
        return;
    // Erased before the call, so a nested call cannot release twice.
    WebViewClickBarrier::Release release = std::move(it->second);
    m_raised.erase(it);
    release();
}

} // namespace veloran
