/*
 * Holds the theme mode and combines it with the desktop's preference to give the brightness to
 * show. Changes go one way: the mode is replaced, listeners are told, and then the stored key is
 * written or removed. A listener that asks for the brightness during the signal therefore gets the
 * new one.
 */
#include "app/theme/theme_controller.h"

#include "app/common/settings_preferences.h"
#include "engine/async.h"
#include "platform/preferences_store.h"

namespace veloran {

const QString ThemeController::darkModeKey = QStringLiteral("settings.darkMode");

ThemeController::ThemeController(
    PreferencesStore* preferences, ThemeMode initialMode, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_themeMode(initialMode)
{ }

ThemeMode ThemeController::readInitialMode(const PreferencesStore& preferences)
{
    const std::optional<bool> darkMode = preferences.getBool(darkModeKey);
    if (!darkMode)
        return ThemeMode::system;
    return *darkMode ? ThemeMode::dark : ThemeMode::light;
}

Brightness ThemeController::brightnessInForce(Brightness desktop) const
{
    switch (m_themeMode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return desktop;
}

QCoro::Task<> ThemeController::setDarkMode(bool darkMode)
{
    const ThemeMode mode = darkMode ? ThemeMode::dark : ThemeMode::light;
    // The comparison is between modes, not brightnesses: choosing dark while following a dark
    // desktop is still a change and is stored.
    if (mode == m_themeMode)
        co_return;
    m_themeMode = mode;
    emit changed();
    writeBoolPreference(*m_preferences, darkModeKey, darkMode);
}

QCoro::Task<> ThemeController::resetToFactoryDefaults()
{
    if (m_themeMode == ThemeMode::system)
        co_return;
    m_themeMode = ThemeMode::system;
    emit changed();
    removePreference(*m_preferences, darkModeKey);
}

bool ThemeController::isAtFactoryDefaults() const
{
    return m_themeMode == ThemeMode::system;
}

SettingsRestore ThemeController::restorerForCurrentValues() const
{
    // Following the desktop has no bool to put back, so this restorer does nothing.
    if (m_themeMode == ThemeMode::system)
        return [] { return readyTask(); };
    auto* self = const_cast<ThemeController*>(this);
    const bool dark = m_themeMode == ThemeMode::dark;
    // The value is captured now, so a later reset does not affect it. The controller is held by
    // plain pointer and must outlive the restorer.
    return [self, dark] { return self->setDarkMode(dark); };
}

} // namespace veloran
