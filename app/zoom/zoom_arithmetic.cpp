/*
 * Stateless conversions between zoom factors, whole percentages, step multiples and slider
 * positions. The two slider functions are inverses within the limits, and equal slider distances
 * multiply the zoom by equal ratios.
 */
#include "app/zoom/zoom_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace veloran {

namespace {

constexpr double stepTolerance = 0.000001;

// Unlike std::clamp, defined for crossed bounds.
double clampZoom(double value, double low, double high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

int zoomPercent(double zoom)
{
    return int(std::round(zoom * 100));
}

double snapZoom(double stepPercent, double zoom, double minZoom, double maxZoom)
{
    const double snapped = stepPercent * std::round(zoom * 100 / stepPercent) / 100;
    return clampZoom(snapped, minZoom, maxZoom);
}

double steppedZoom(double stepPercent, bool up, double zoom, double maxZoom, double minZoom)
{
    const double q = zoom * 100 / stepPercent;
    // With steps of 10, a zoom of 1.1 can give q slightly above 11. Going down, ceil alone would
    // yield 12 - 1 = 11 and stay put; the tolerance makes it 10.
    const double steps = up ? std::floor(q + stepTolerance) + 1 : std::ceil(q - stepTolerance) - 1;
    return clampZoom(stepPercent * steps / 100, minZoom, maxZoom);
}

double sliderValueToZoom(double value, double minZoom, double maxZoom)
{
    if (!(maxZoom > minZoom))
        return minZoom;
    // From 0.25 to 4, the middle gives 0.25 × √16 = 1.
    return minZoom * std::pow(maxZoom / minZoom, clampZoom(value, 0, 1));
}

double zoomToSliderValue(double zoom, double minZoom, double maxZoom)
{
    if (!(maxZoom > minZoom))
        return 0;
    return clampZoom(std::log(zoom / minZoom) / std::log(maxZoom / minZoom), 0, 1);
}

} // namespace veloran
