#pragma once

#include "app/app_export.h"

class QWidget;

namespace veloran {

class WebViewNavigationController;
class WebViewZoomTarget;

// Opens a web page's navigation popover below `anchor` (the app bar's Web View Navigation
// button) in the same place and colours as the document's. Returns at once; nothing without an
// anchor or a bridge.
VELORAN_APP_EXPORT void openWebViewNavigationPopover(
    QWidget* anchor, WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget);

} // namespace veloran
