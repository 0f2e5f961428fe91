#pragma once

#include "app/resources_hub/resources_menu_settings_controller.h"
#include "app/widgets/settings_scope.h"

namespace veloran {

// Hands the controller to the first screen and everything in it (not to routes).
class ResourcesMenuSettingsScope
    : public SettingsControllerScope<ResourcesMenuSettingsScope, ResourcesMenuSettingsController>
{
public:
    static constexpr const char* propertyName = "veloran.resourcesMenuSettingsScope";
    static constexpr const char* scopeName = "ResourcesMenuSettingsScope";
};

} // namespace veloran
