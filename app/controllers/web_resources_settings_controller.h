#pragma once

#include "app/app_export.h"
#include "app/controllers/settings_reset_target.h"

#include <QObject>
#include <qcoro/qcorotask.h>

namespace veloran {

class PreferencesStore;

// One boolean setting stored as "settings.webResources.playVideosInFullScreen" (absent: false).
class VELORAN_APP_EXPORT WebResourcesSettingsController : public QObject, public SettingsResetTarget
{
    Q_OBJECT

public:
    static const QString playVideosInFullScreenKey;

    WebResourcesSettingsController(PreferencesStore* preferences, bool initialPlayVideosInFullScreen, QObject* parent = nullptr);

    static bool readInitialPlayVideosInFullScreen(const PreferencesStore& preferences);

    bool playVideosInFullScreen() const { return playVideosInFullScreen_; }
    // The value read at start-up; web pages take their playback choice from it, so a change
    // takes effect at the next start.
    bool initialPlayVideosInFullScreen() const { return initialPlayVideosInFullScreen_; }
    // On a change: the value changes and listeners hear of it before the write; a failed
    // write fails the task. Callers that do not await pass the task to detach().
    QCoro::Task<> setPlayVideosInFullScreen(bool value);
    QCoro::Task<> resetToFactoryDefaults() override;

    bool isAtFactoryDefaults() const override;
    SettingsRestore restorerForCurrentValues() const override;

signals:
    void changed();

private:
    PreferencesStore* preferences_;
    bool playVideosInFullScreen_;
    const bool initialPlayVideosInFullScreen_;
};

} // namespace veloran
