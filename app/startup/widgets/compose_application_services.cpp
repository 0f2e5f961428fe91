/*
 * Passes the run's messenger, plug-ins and log to three process-wide services by calling configure
 * once on each.
 */
#include "app/startup/widgets/compose_application_services.h"

#include "app/log/app_log_service.h"
#include "app/support/support_email_service.h"
#include "app/web_pages/web_view_click_barrier.h"
#include "app/web_pages/web_view_cover.h"
#include "app/web_pages/web_view_platform.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"

#include <QPointer>

namespace veloran {

void composeApplicationServices(const PluginRegistry& registry, BinaryMessenger* messenger)
{
    // A messenger that goes away is not reached afterwards.
    const auto hostEnd
        = [messenger = QPointer<BinaryMessenger>(messenger)] { return messenger.data(); };
    WebViewCover::instance().configure({.messenger = hostEnd, .log = &logToApplication});
    WebViewClickBarrier::instance().configure({.messenger = hostEnd, .log = &logToApplication});
    SupportEmailService::Options support;
    // A null composer makes composing end in the fallback result, and null package information
    // makes the app, version and build lines read "Unknown".
    support.mailComposer = registry.plugin(mailComposerPluginKey);
    support.packageInfo = registry.plugin(packageInfoPluginKey);
    // The log folder, error logger and file revealer are left empty here, so configure derives all
    // three from this log.
    support.log = &AppLogService::instance();
    SupportEmailService::instance().configure(std::move(support));
}

} // namespace veloran
