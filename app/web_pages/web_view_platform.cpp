#include "app/web_pages/web_view_platform.h"

#include "app/common/application_environment.h"
#include "app/log/app_log_service.h"
#include "engine/async.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "platform/web_view_factory.h"

#include <QPointer>

namespace veloran {

BinaryMessenger* boundWebViewMessenger()
{
    return ApplicationEnvironment::instance().messenger();
}

std::shared_ptr<WebViewFactory> boundWebViewFactory()
{
    return ApplicationEnvironment::instance().plugin(webViewFactoryPluginKey);
}

namespace {

std::optional<qint64> webViewIdentifier(const WebViewFactory* factory, const QWebEnginePage* page)
{
    if (!factory || !page)
        return std::nullopt;
    const qint64 id = factory->webViewIdOfPage(page);
    if (id == 0)
        return std::nullopt;
    return id;
}

} // namespace

std::optional<qint64> boundWebViewIdentifier(const QWebEnginePage* page)
{
    return webViewIdentifier(boundWebViewFactory().get(), page);
}

WebViewServiceOptions composedWebViewServiceOptions(
    const PluginRegistry& registry, BinaryMessenger* messenger)
{
    WebViewServiceOptions options;
    options.messenger
        = [messenger = QPointer<BinaryMessenger>(messenger)] { return messenger.data(); };
    options.webViewIdentifier
        = [factory = registry.plugin(webViewFactoryPluginKey)](
              const QWebEnginePage* page) { return webViewIdentifier(factory.get(), page); };
    options.log = &logToApplication;
    return options;
}

WebViewServiceOptions withWebViewServiceDefaults(WebViewServiceOptions options)
{
    if (!options.messenger)
        options.messenger = &boundWebViewMessenger;
    if (!options.webViewIdentifier)
        options.webViewIdentifier = &boundWebViewIdentifier;
    if (!options.log)
        options.log = &logToApplication;
    return options;
}

void logToApplication(const QString& message, const QString& stackTrace)
{
    detach(AppLogService::instance().log(message, stackTrace));
}

} // namespace veloran
