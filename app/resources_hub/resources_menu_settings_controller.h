/*
 * Gives the generic boolean controller names for a single setting. The constructor takes the
 * starting value as an argument, so a caller reads it from the preferences first.
 */
#pragma once

#include "app/app_core_export.h"
#include "app/common/boolean_setting_controller.h"

namespace veloran {

// One boolean setting stored as "settings.resourcesMenu.showOpenLogsFolder" (absent: false).
class VELORAN_APP_CORE_EXPORT ResourcesMenuSettingsController : public BooleanSettingController
{
    Q_OBJECT

public:
    static const QString showOpenLogsFolderKey;

    ResourcesMenuSettingsController(
        PreferencesStore* preferences, bool initialShowOpenLogsFolder, QObject* parent = nullptr);

    // Static, because the value is needed before the controller exists.
    static bool readInitialShowOpenLogsFolder(const PreferencesStore& preferences)
    {
        return readInitialValue(preferences, showOpenLogsFolderKey);
    }

    bool showOpenLogsFolder() const { return value(); }
    QCoro::Task<> setShowOpenLogsFolder(bool show) { return setValue(show); }
};

} // namespace veloran
