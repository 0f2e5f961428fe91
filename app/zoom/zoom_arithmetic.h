#pragma once

#include "app/app_core_export.h"

namespace veloran {

// Zoom factors are plain numbers, 1.0 = 100 %. Every result that is clamped lies in
// [minZoom, maxZoom] (minZoom wins should the two be crossed).

// The integer nearest to zoom × 100, halves away from zero.
VELORAN_APP_CORE_EXPORT int zoomPercent(double zoom);

// The nearest multiple of `stepPercent` percent, clamped.
VELORAN_APP_CORE_EXPORT double snapZoom(
    double stepPercent, double zoom, double minZoom, double maxZoom);

// The next multiple of `stepPercent` percent above (`up`) or below the zoom, clamped. A zoom
// within 0.000001 of a step (in step units) counts as on it, so float noise never makes a
// step land on the value it started from.
VELORAN_APP_CORE_EXPORT double steppedZoom(
    double stepPercent, bool up, double zoom, double maxZoom, double minZoom);

// Logarithmic slider: 0 ↔ minZoom, 1 ↔ maxZoom. Values outside 0 … 1 are clamped; when
// maxZoom is not above minZoom the zoom is minZoom and the slider value 0.
VELORAN_APP_CORE_EXPORT double sliderValueToZoom(double value, double minZoom, double maxZoom);
VELORAN_APP_CORE_EXPORT double zoomToSliderValue(double zoom, double minZoom, double maxZoom);

} // namespace veloran
