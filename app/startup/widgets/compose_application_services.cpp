#include "app/startup/widgets/compose_application_services.h"

#include "app/common/application_environment.h"
#include "app/startup/widgets/bootstrap_application.h"
#include "app/support/support_email_service.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"

namespace veloran {

void composeApplicationServices(
    const PluginRegistry& registry, BinaryMessenger* messenger, const InitialSettings& settings)
{
    ApplicationEnvironment::instance().configure({
        .registry = registry,
        .messenger = messenger,
        .playVideosInFullScreen = settings.playVideosInFullScreen,
    });
    SupportEmailService::Options support;
    support.mailComposer = registry.plugin(mailComposerPluginKey);
    support.packageInfo = registry.plugin(packageInfoPluginKey);
    SupportEmailService::instance().configure(std::move(support));
}

} // namespace veloran
