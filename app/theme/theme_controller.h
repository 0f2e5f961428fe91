#pragma once

#include "app/app_core_export.h"
#include "app/common/settings_reset_target.h"
#include "app/theme/brightness.h"
#include "app/theme/theme_mode.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace veloran {

class PreferencesStore;

// The theme mode, stored as "settings.darkMode" (true dark, false light, absent: follow the
// desktop).
class VELORAN_APP_CORE_EXPORT ThemeController : public QObject, public SettingsResetTarget
{
    Q_OBJECT

public:
    static const QString darkModeKey;

    ThemeController(
        PreferencesStore* preferences, ThemeMode initialMode, QObject* parent = nullptr);

    static ThemeMode readInitialMode(const PreferencesStore& preferences);

    ThemeMode themeMode() const { return m_themeMode; }
    // The brightness shown while the desktop prefers `desktop`: a fixed mode wins over it.
    Brightness brightnessInForce(Brightness desktop) const;

    // On a change: the mode changes and listeners hear of it before the write; a failed
    // write fails the task. Callers that do not await pass the task to detach().
    QCoro::Task<> setDarkMode(bool darkMode);
    // Back to following the desktop: removes the key.
    QCoro::Task<> resetToFactoryDefaults() override;

    bool isAtFactoryDefaults() const override;
    SettingsRestore restorerForCurrentValues() const override;

signals:
    void changed();

private:
    PreferencesStore* m_preferences;
    ThemeMode m_themeMode;
};

} // namespace veloran
