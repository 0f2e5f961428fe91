/*
 * Builds a popover request themed from the anchor, gives it a builder for the web view's
 * navigation body, and starts showing it without waiting for the result.
 */
#include "app/shell/widgets/web_view_navigation_popover_launch.h"

#include "app/popovers/widgets/anchored_popover.h"
#include "app/web_pages/web_view_navigation_controller.h"
#include "app/web_pages/web_view_zoom_target.h"
#include "app/web_pages/widgets/web_view_navigation_popover_body.h"
#include "app/widgets/app_theme.h"
#include "engine/async.h"

#include <QPointer>

namespace veloran {

void openWebViewNavigationPopover(
    QWidget* anchor, WebViewNavigationController* navigation, WebViewZoomTarget* zoomTarget)
{
    if (!anchor || !navigation || !zoomTarget)
        return;
    PdfNavigationPopoverRequest request
        = themedPopoverRequest(anchor, appThemeOf(anchor), AnchoredPopoverSide::bottom);
    // The builder holds guarded pointers because the controller or the zoom target may be
    // destroyed before it runs; it then returns null instead of building a body on a dangling
    // pointer.
    request.bodyBuilder
        = [navigation = QPointer<WebViewNavigationController>(navigation),
              zoomTarget = QPointer<WebViewZoomTarget>(zoomTarget)](QWidget* parent) -> QWidget* {
        if (!navigation || !zoomTarget)
            return nullptr;
        return new WebViewNavigationPopoverBody(navigation, zoomTarget, parent);
    };
    detach(showPdfNavigationPopover(std::move(request)));
}

} // namespace veloran
