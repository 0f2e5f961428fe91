#include "app/controllers/web_resources_settings_controller.h"

#include "app/controllers/settings_preferences.h"
#include "platform/preferences_store.h"

namespace veloran {

const QString WebResourcesSettingsController::playVideosInFullScreenKey = QStringLiteral("settings.webResources.playVideosInFullScreen");

WebResourcesSettingsController::WebResourcesSettingsController(PreferencesStore* preferences, bool initialPlayVideosInFullScreen, QObject* parent)
    : QObject(parent), preferences_(preferences), playVideosInFullScreen_(initialPlayVideosInFullScreen),
      initialPlayVideosInFullScreen_(initialPlayVideosInFullScreen)
{
}

bool WebResourcesSettingsController::readInitialPlayVideosInFullScreen(const PreferencesStore& preferences)
{
    return preferences.getBool(playVideosInFullScreenKey).value_or(false);
}

QCoro::Task<> WebResourcesSettingsController::setPlayVideosInFullScreen(bool value)
{
    if (value == playVideosInFullScreen_)
        co_return;
    playVideosInFullScreen_ = value;
    emit changed();
    writeBoolPreference(*preferences_, playVideosInFullScreenKey, value);
}

QCoro::Task<> WebResourcesSettingsController::resetToFactoryDefaults()
{
    return setPlayVideosInFullScreen(false);
}

bool WebResourcesSettingsController::isAtFactoryDefaults() const
{
    return !playVideosInFullScreen_;
}

SettingsRestore WebResourcesSettingsController::restorerForCurrentValues() const
{
    auto* self = const_cast<WebResourcesSettingsController*>(this);
    const bool saved = playVideosInFullScreen_;
    return [self, saved] { return self->setPlayVideosInFullScreen(saved); };
}

} // namespace veloran
