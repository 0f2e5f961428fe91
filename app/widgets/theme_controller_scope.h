#pragma once

#include "app/theme/theme_controller.h"
#include "app/widgets/settings_scope.h"

namespace veloran {

// Hands the theme controller to the first screen and everything in it (not to routes).
class ThemeControllerScope : public SettingsControllerScope<ThemeControllerScope, ThemeController>
{
public:
    static constexpr const char* propertyName = "veloran.themeControllerScope";
    static constexpr const char* scopeName = "ThemeControllerScope";
};

} // namespace veloran
