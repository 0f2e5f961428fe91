#pragma once

#include "app/app_core_export.h"
#include "app/theme/app_color_scheme.h"
#include "app/theme/text_style.h"

namespace veloran {

// Shared text styles of every search in the application.
class VELORAN_APP_CORE_EXPORT ApplicationConstants
{
public:
    ApplicationConstants() = delete;

    // The hint text of text fields: on-surface at 50 % (light) or 40 % (dark).
    static TextStyle searchHintStyle(const AppColorScheme& scheme);
    // Search matches: on-secondary-container on secondary-container, bold.
    static TextStyle searchHighlightStyle(const AppColorScheme& scheme);
};

} // namespace veloran
