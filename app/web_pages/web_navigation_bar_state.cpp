/*
 * Every permission depends on the page being ready, so an unready page offers nothing. Zoom steps
 * are worked out only when zooming is allowed and otherwise stay none.
 */
#include "app/web_pages/web_navigation_bar_state.h"

#include "app/web_pages/web_zoom_steps.h"

namespace veloran {

WebNavigationBarState WebNavigationBarState::of(
    bool isReady, bool atTop, bool atEnd, bool isZoomAllowed, double zoom)
{
    WebNavigationBarState state;
    state.backAllowed = isReady && !atTop;
    state.forwardAllowed = isReady && !atEnd;
    state.zoomPopoverAllowed = isReady && isZoomAllowed;
    if (state.zoomPopoverAllowed) {
        state.zoomInStep = steppedWebZoom(true, zoom);
        state.zoomOutStep = steppedWebZoom(false, zoom);
    }
    return state;
}

} // namespace veloran
