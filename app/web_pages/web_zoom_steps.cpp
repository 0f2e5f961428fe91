/*
 * Finds the next zoom step by scanning the ascending table from whichever end makes the first
 * match the nearest.
 */
#include "app/web_pages/web_zoom_steps.h"

namespace veloran {

namespace {
// A reported 1.099 counts as 1.1, so stepping up gives 1.25.
constexpr double tolerance = 0.005;
} // namespace

std::optional<double> steppedWebZoom(bool up, double zoom)
{
    if (up) {
        for (const double step : webZoomSteps) {
            if (step > zoom + tolerance)
                return step;
        }
        return std::nullopt;
    }
    for (auto it = webZoomSteps.rbegin(); it != webZoomSteps.rend(); ++it) {
        if (*it < zoom - tolerance)
            return *it;
    }
    return std::nullopt;
}

} // namespace veloran
