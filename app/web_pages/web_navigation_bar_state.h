#pragma once

#include "app/app_core_export.h"

#include <optional>

namespace veloran {

// What a web page's navigation bar offers, from the page script's state and the zoom.
struct VELORAN_APP_CORE_EXPORT WebNavigationBarState
{
    bool backAllowed = false;
    bool forwardAllowed = false;
    // The zoom each button sets; none: the button is disabled and its key not answered.
    std::optional<double> zoomInStep;
    std::optional<double> zoomOutStep;
    // The zoom popover is offered.
    bool zoomPopoverAllowed = false;

    bool operator==(const WebNavigationBarState&) const = default;

    // Paging needs the script; zooming needs it too, and a document that allows zooming.
    static WebNavigationBarState of(
        bool isReady, bool atTop, bool atEnd, bool isZoomAllowed, double zoom);
};

} // namespace veloran
