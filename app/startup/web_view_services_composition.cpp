/*
 * Builds the options through which web-view services reach the messenger, the page ids and the
 * log, with lookups made at each call instead of at composition.
 */
#include "app/startup/web_view_services_composition.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "platform/plugin_keys.h"
#include "platform/web_view_factory.h"

#include <QPointer>

namespace veloran {

namespace {

std::optional<qint64> webViewIdentifier(const WebViewFactory* factory, const QWebEnginePage* page)
{
    if (!factory || !page)
        return std::nullopt;
    const qint64 id = factory->webViewIdOfPage(page);
    // The factory's 0 means no id and becomes an empty optional.
    if (id == 0)
        return std::nullopt;
    return id;
}

} // namespace

WebViewServiceOptions composedWebViewServiceOptions(
    const PluginRegistry& registry, BinaryMessenger* messenger)
{
    WebViewServiceOptions options;
    options.messenger
        = [messenger = QPointer<BinaryMessenger>(messenger)] { return messenger.data(); };
    // Shares ownership of the factory; without the plug-in each lookup gives none.
    options.webViewIdentifier
        = [factory = registry.plugin(webViewFactoryPluginKey)](
              const QWebEnginePage* page) { return webViewIdentifier(factory.get(), page); };
    options.log = &logToApplication;
    return options;
}

} // namespace veloran
