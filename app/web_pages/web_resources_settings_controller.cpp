/*
 * Ties one preferences key to the shared boolean setting and keeps the constructor's value in a
 * separate const member, which later changes to the setting leave alone.
 */
#include "app/web_pages/web_resources_settings_controller.h"

namespace veloran {

const QString WebResourcesSettingsController::playVideosInFullScreenKey
    = QStringLiteral("settings.webResources.playVideosInFullScreen");

WebResourcesSettingsController::WebResourcesSettingsController(
    PreferencesStore* preferences, bool initialPlayVideosInFullScreen, QObject* parent)
    : BooleanSettingController(
        preferences, playVideosInFullScreenKey, initialPlayVideosInFullScreen, parent)
    , m_initialPlayVideosInFullScreen(initialPlayVideosInFullScreen)
{ }

} // namespace veloran
