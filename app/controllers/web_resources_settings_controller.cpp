/*
 * Binds the full-screen playback key to the shared boolean setting code, and keeps the start value
 * a second time in a const member that later changes cannot reach.
 */
#include "app/controllers/web_resources_settings_controller.h"

namespace veloran {

const QString WebResourcesSettingsController::playVideosInFullScreenKey
    = QStringLiteral("settings.webResources.playVideosInFullScreen");

WebResourcesSettingsController::WebResourcesSettingsController(
    PreferencesStore* preferences, bool initialPlayVideosInFullScreen, QObject* parent)
    : BooleanSettingController(
        preferences, playVideosInFullScreenKey, initialPlayVideosInFullScreen, parent)
    , initialPlayVideosInFullScreen_(initialPlayVideosInFullScreen)
{ }

} // namespace veloran
