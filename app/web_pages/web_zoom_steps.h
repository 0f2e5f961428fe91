#pragma once

#include "app/app_core_export.h"

#include <array>
#include <optional>

namespace veloran {

// The magnifications a web page steps through with Zoom In and Zoom Out.
inline constexpr std::array<double, 8> webZoomSteps {1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The next step up (the first above zoom + 0.005) or down (the last below zoom − 0.005);
// none past either end.
VELORAN_APP_CORE_EXPORT std::optional<double> steppedWebZoom(bool up, double zoom);

} // namespace veloran
