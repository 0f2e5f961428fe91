#pragma once

#include "app/app_core_export.h"

#include <QString>
#include <array>

namespace veloran {

// The groups in which the Settings page shows and resets settings, in display order.
enum class SettingsGroup { general, pdfNavigation, webResources, resourcesMenu, keyboard };

inline constexpr std::array<SettingsGroup, 5> allSettingsGroups = {
    SettingsGroup::general,
    SettingsGroup::pdfNavigation,
    SettingsGroup::webResources,
    SettingsGroup::resourcesMenu,
    SettingsGroup::keyboard,
};

// The group's name as the Settings page shows it ("General", "PDF Navigation", …).
VELORAN_APP_CORE_EXPORT QString settingsGroupLabel(SettingsGroup group);

} // namespace veloran
