/*
 * Fills the services left out with functions that do nothing or return nothing, so users of the
 * options can call each member without testing it, and hands log lines to the application log.
 */
#include "app/web_pages/web_view_platform.h"

#include "app/log/app_log_service.h"
#include "engine/async.h"

namespace veloran {

WebViewServiceOptions withAbsentWebViewServicesAsNone(WebViewServiceOptions options)
{
    if (!options.messenger)
        options.messenger = [] { return static_cast<BinaryMessenger*>(nullptr); };
    if (!options.webViewIdentifier)
        options.webViewIdentifier = [](const QWebEnginePage*) { return std::optional<qint64>(); };
    if (!options.log)
        options.log = [](const QString&, const QString&) {};
    return options;
}

void logToApplication(const QString& message, const QString& stackTrace)
{
    // Detached, so the caller goes on at once and does not learn here how the write ended.
    detach(AppLogService::instance().log(message, stackTrace));
}

} // namespace veloran
