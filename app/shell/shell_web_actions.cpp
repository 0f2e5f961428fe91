/*
 * Builds the callbacks behind a web page's paging and zoom actions. webViewPageActions wraps each
 * paging step in guarded, which looks at the page only when the action fires, and sends both zoom
 * actions through stepWebZoom. The steps are asynchronous and are started with detach, so a
 * callback returns without waiting for the page to move.
 */
#include "app/shell/shell_web_actions.h"

#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/web_pages/web_zoom_steps.h"
#include "engine/async.h"

#include <QPointer>

namespace veloran {

namespace {

enum class Edge { backward, forward };

// Runs `step` only while the script is ready and the page is not at the edge it moves to.
AppActionCallback guarded(WebViewNavigationController* navigation, Edge edge,
    std::function<QCoro::Task<>(WebViewNavigationController&)> step)
{
    // The conditions are tested on each call, not when the map is built, so one callback stays
    // usable as the page becomes ready, scrolls or is destroyed.
    return [navigation = QPointer<WebViewNavigationController>(navigation), edge, step] {
        if (!navigation || !navigation->isReady())
            return;
        // A backward step is stopped only at the top and a forward one only at the end: at the
        // top, Previous does nothing while Next still runs.
        const bool atEdge = edge == Edge::backward ? navigation->atTop() : navigation->atEnd();
        if (!atEdge)
            detach(step(*navigation));
    };
}

} // namespace

QCoro::Task<> stepWebZoom(WebViewZoomTarget* zoomTarget, bool up)
{
    if (!zoomTarget || !zoomTarget->isReady())
        co_return;
    // No value means there is no further step in that direction, so the zoom is left untouched.
    const std::optional<double> step = steppedWebZoom(up, zoomTarget->zoom());
    if (!step)
        co_return;
    auto set = zoomTarget->setZoom(*step);
    co_await std::move(set);
}

AppActionCallbacks webViewPageActions(
    WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget)
{
    if (!navigation)
        return {};
    // A destroyed target makes data() null, which stepWebZoom accepts as nothing to do.
    const QPointer<WebViewZoomTarget> zoom(zoomTarget);
    return {
        {AppAction::webFirstPage,
            guarded(navigation, Edge::backward,
                [](WebViewNavigationController& n) { return n.scrollToEdge(false); })},
        {AppAction::webPreviousPage,
            guarded(navigation, Edge::backward,
                [](WebViewNavigationController& n) { return n.scrollPage(false); })},
        {AppAction::webNextPage,
            guarded(navigation, Edge::forward,
                [](WebViewNavigationController& n) { return n.scrollPage(true); })},
        {AppAction::webLastPage,
            guarded(navigation, Edge::forward,
                [](WebViewNavigationController& n) { return n.scrollToEdge(true); })},
        {AppAction::webZoomIn, [zoom] { detach(stepWebZoom(zoom.data(), true)); }},
        {AppAction::webZoomOut, [zoom] { detach(stepWebZoom(zoom.data(), false)); }},
    };
}

} // namespace veloran
