/*
 * Collects the five settings controllers from the scopes around a widget and wraps them in a new
 * resetter. One function is for callers that require all the scopes, the other for callers that
 * can do without a resetter. Both pass the controllers in the order the constructor of
 * SettingsResetter expects.
 */
#include "app/settings/widgets/settings_resetter_scope.h"

#include "app/resources_hub/widgets/resources_menu_settings_scope.h"
#include "app/web_pages/widgets/web_resources_settings_scope.h"
#include "app/widgets/keyboard_shortcuts_scope.h"
#include "app/widgets/theme_controller_scope.h"

namespace veloran {

SettingsResetter settingsResetterOf(const QWidget* context)
{
    ThemeController& theme = ThemeControllerScope::of(context);
    SettingsResetTarget& pdfNavigation = PdfNavigationSettingsResetScope::of(context);
    WebResourcesSettingsController& webResources = WebResourcesSettingsScope::of(context);
    ResourcesMenuSettingsController& resourcesMenu = ResourcesMenuSettingsScope::of(context);
    KeyboardShortcutsController* keyboard = KeyboardShortcutsScope::of(context);
    return SettingsResetter(&theme, &pdfNavigation, &webResources, &resourcesMenu, keyboard);
}

// Answers a resetter only when all five controllers are found; a single missing one gives an empty
// optional, because the resetter calls its targets without testing for null. The reset buttons use
// the empty answer to disable themselves.
std::optional<SettingsResetter> maybeSettingsResetterOf(const QWidget* context)
{
    ThemeController* theme = ThemeControllerScope::maybeOf(context);
    SettingsResetTarget* pdfNavigation = PdfNavigationSettingsResetScope::maybeOf(context);
    WebResourcesSettingsController* webResources = WebResourcesSettingsScope::maybeOf(context);
    ResourcesMenuSettingsController* resourcesMenu = ResourcesMenuSettingsScope::maybeOf(context);
    KeyboardShortcutsController* keyboard = KeyboardShortcutsScope::maybeOf(context);
    if (!theme || !pdfNavigation || !webResources || !resourcesMenu || !keyboard)
        return std::nullopt;
    return SettingsResetter(theme, pdfNavigation, webResources, resourcesMenu, keyboard);
}

} // namespace veloran
