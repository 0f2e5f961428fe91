/*
 * Maps each settings group to its fixed English label.
 */
#include "app/common/settings_group.h"

namespace veloran {

QString settingsGroupLabel(SettingsGroup group)
{
    switch (group) {
    case SettingsGroup::general:
        return QStringLiteral("General");
    case SettingsGroup::pdfNavigation:
        return QStringLiteral("PDF Navigation");
    case SettingsGroup::webResources:
        return QStringLiteral("Web Resources");
    case SettingsGroup::resourcesMenu:
        return QStringLiteral("Resources Menu");
    case SettingsGroup::keyboard:
        return QStringLiteral("Keyboard");
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // a group that has no case.
    return {};
}

} // namespace veloran
