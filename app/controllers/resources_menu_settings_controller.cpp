/*
 * Holds one boolean setting in memory and mirrors it to the preferences store. Reset and undo both
 * go through the setter, so they notify and write just as a direct change does, and do neither
 * when the value is already right.
 */
#include "app/controllers/resources_menu_settings_controller.h"

#include "app/controllers/settings_preferences.h"
#include "platform/preferences_store.h"

namespace veloran {

const QString ResourcesMenuSettingsController::showOpenLogsFolderKey = QStringLiteral("settings.resourcesMenu.showOpenLogsFolder");

ResourcesMenuSettingsController::ResourcesMenuSettingsController(PreferencesStore* preferences, bool initialShowOpenLogsFolder, QObject* parent)
    : QObject(parent), preferences_(preferences), showOpenLogsFolder_(initialShowOpenLogsFolder)
{
}

bool ResourcesMenuSettingsController::readInitialShowOpenLogsFolder(const PreferencesStore& preferences)
{
    // This fallback must agree with the value used by the reset and by isAtFactoryDefaults(), or a
    // fresh profile would not count as being at its defaults.
    return preferences.getBool(showOpenLogsFolderKey).value_or(false);
}

QCoro::Task<> ResourcesMenuSettingsController::setShowOpenLogsFolder(bool value)
{
    if (value == showOpenLogsFolder_)
        co_return;
    showOpenLogsFolder_ = value;
    emit changed();
    writeBoolPreference(*preferences_, showOpenLogsFolderKey, value);
}

QCoro::Task<> ResourcesMenuSettingsController::resetToFactoryDefaults()
{
    // Stores false under the key rather than removing it.
    return setShowOpenLogsFolder(false);
}

bool ResourcesMenuSettingsController::isAtFactoryDefaults() const
{
    return !showOpenLogsFolder_;
}

SettingsRestore ResourcesMenuSettingsController::restorerForCurrentValues() const
{
    auto* self = const_cast<ResourcesMenuSettingsController*>(this);
    const bool saved = showOpenLogsFolder_;
    return [self, saved] { return self->setShowOpenLogsFolder(saved); };
}

} // namespace veloran
