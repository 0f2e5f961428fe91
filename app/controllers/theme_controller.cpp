/*
 * Maps a theme mode of three states onto one optional boolean preference: no key means system,
 * true dark and false light. setDarkMode() only leads to dark or light, and the reset leads back
 * to system by removing the key.
 */
#include "app/controllers/theme_controller.h"

#include "app/controllers/settings_preferences.h"
#include "engine/async.h"
#include "platform/preferences_store.h"

namespace veloran {

const QString ThemeController::darkModeKey = QStringLiteral("settings.darkMode");

ThemeController::ThemeController(PreferencesStore* preferences, ThemeMode initialMode,
                                 QObject* parent)
    : QObject(parent), preferences_(preferences), themeMode_(initialMode)
{
}

ThemeMode ThemeController::readInitialMode(const PreferencesStore& preferences)
{
    const std::optional<bool> darkMode = preferences.getBool(darkModeKey);
    if (!darkMode)
        return ThemeMode::system;
    return *darkMode ? ThemeMode::dark : ThemeMode::light;
}

QCoro::Task<> ThemeController::setDarkMode(bool darkMode)
{
    const ThemeMode mode = darkMode ? ThemeMode::dark : ThemeMode::light;
    // Compares modes, not brightness: from system, setDarkMode(false) is a change to light and
    // stores false, even if the system is light already.
    if (mode == themeMode_)
        co_return;
    themeMode_ = mode;
    emit changed();
    writeBoolPreference(*preferences_, darkModeKey, darkMode);
}

QCoro::Task<> ThemeController::resetToFactoryDefaults()
{
    if (themeMode_ == ThemeMode::system)
        co_return;
    themeMode_ = ThemeMode::system;
    emit changed();
    // Storing either boolean would fix the mode at dark or light on the next start, so the key has
    // to go.
    removePreference(*preferences_, darkModeKey);
}

bool ThemeController::isAtFactoryDefaults() const
{
    return themeMode_ == ThemeMode::system;
}

SettingsRestore ThemeController::restorerForCurrentValues() const
{
    // System has no boolean to pass to setDarkMode(), so for it the action changes neither the
    // mode nor the store.
    if (themeMode_ == ThemeMode::system)
        return [] { return readyTask(); };
    auto* self = const_cast<ThemeController*>(this);
    const bool dark = themeMode_ == ThemeMode::dark;
    return [self, dark] { return self->setDarkMode(dark); };
}

} // namespace veloran
