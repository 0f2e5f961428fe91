#pragma once

#include "app/web_pages/web_resources_settings_controller.h"
#include "app/widgets/settings_scope.h"

namespace veloran {

// Hands the controller to the first screen and everything in it (not to routes).
class WebResourcesSettingsScope
    : public SettingsControllerScope<WebResourcesSettingsScope, WebResourcesSettingsController>
{
public:
    static constexpr const char* propertyName = "veloran.webResourcesSettingsScope";
    static constexpr const char* scopeName = "WebResourcesSettingsScope";
};

} // namespace veloran
