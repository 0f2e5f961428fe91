#pragma once

#include "app/app_core_export.h"
#include "app/common/boolean_setting_controller.h"

namespace veloran {

// One boolean setting stored as "settings.webResources.playVideosInFullScreen" (absent: false).
class VELORAN_APP_CORE_EXPORT WebResourcesSettingsController : public BooleanSettingController
{
    Q_OBJECT

public:
    static const QString playVideosInFullScreenKey;

    WebResourcesSettingsController(PreferencesStore* preferences,
        bool initialPlayVideosInFullScreen, QObject* parent = nullptr);

    static bool readInitialPlayVideosInFullScreen(const PreferencesStore& preferences)
    {
        return readInitialValue(preferences, playVideosInFullScreenKey);
    }

    bool playVideosInFullScreen() const { return value(); }
    // The value read at start-up; web pages take their playback choice from it, so a change
    // takes effect at the next start.
    bool initialPlayVideosInFullScreen() const { return m_initialPlayVideosInFullScreen; }
    QCoro::Task<> setPlayVideosInFullScreen(bool play) { return setValue(play); }

private:
    const bool m_initialPlayVideosInFullScreen;
};

} // namespace veloran
