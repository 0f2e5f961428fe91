/*
 * Ties one stored key to the generic BooleanSettingController. Changing the key's text would leave
 * choices saved under the old one unread.
 */
#include "app/resources_hub/resources_menu_settings_controller.h"

namespace veloran {

const QString ResourcesMenuSettingsController::showOpenLogsFolderKey
    = QStringLiteral("settings.resourcesMenu.showOpenLogsFolder");

ResourcesMenuSettingsController::ResourcesMenuSettingsController(
    PreferencesStore* preferences, bool initialShowOpenLogsFolder, QObject* parent)
    : BooleanSettingController(
        preferences, showOpenLogsFolderKey, initialShowOpenLogsFolder, parent)
{ }

} // namespace veloran
