#pragma once

#include "app/app_export.h"
#include "app/controllers/settings_reset_target.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace veloran {

class PreferencesStore;

// One boolean setting stored as "settings.resourcesMenu.showOpenLogsFolder" (absent: false).
class VELORAN_APP_EXPORT ResourcesMenuSettingsController : public QObject, public SettingsResetTarget
{
    Q_OBJECT

public:
    static const QString showOpenLogsFolderKey;

    ResourcesMenuSettingsController(PreferencesStore* preferences, bool initialShowOpenLogsFolder, QObject* parent = nullptr);

    static bool readInitialShowOpenLogsFolder(const PreferencesStore& preferences);

    bool showOpenLogsFolder() const { return showOpenLogsFolder_; }
    // On a change: the value changes and listeners hear of it before the write; a failed
    // write fails the task. Callers that do not await pass the task to detach().
    QCoro::Task<> setShowOpenLogsFolder(bool value);
    QCoro::Task<> resetToFactoryDefaults() override;

    bool isAtFactoryDefaults() const override;
    SettingsRestore restorerForCurrentValues() const override;

signals:
    void changed();

private:
    PreferencesStore* preferences_;
    bool showOpenLogsFolder_;
};

} // namespace veloran
