#pragma once

#include "app/app_core_export.h"
#include "app/shortcuts/app_action_callbacks.h"

#include <qcoro/qcorotask.h>

namespace veloran {

class WebViewNavigationController;
class WebViewZoomTarget;

// A web page's paging actions (each only while the page script is ready and the page is
// not already at that edge) and its zoom steps (only while the zoom target is ready; at
// either end of the steps nothing happens). Both objects are held weakly.
VELORAN_APP_CORE_EXPORT AppActionCallbacks webViewPageActions(
    WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget);

// The zoom step of the shell's Zoom In / Zoom Out; completes once the page has zoomed.
VELORAN_APP_CORE_EXPORT QCoro::Task<> stepWebZoom(WebViewZoomTarget* zoomTarget, bool up);

} // namespace veloran
